#pragma once
// The regions file's records: catalogue groups in the order in which they are tried, each a name
// (sent as RegionSetMessage.Region) and the upper-case country codes that belong to it.

#include "json/JsonReadContext.h"

#include <string>
#include <string_view>
#include <vector>

struct CatalogueGroup {
  std::string GroupName;
  std::vector<std::string> Regions;
};

struct Catalogues {
  std::vector<CatalogueGroup> CatalogueGroups;

  // Reads the regions file's text; "CatalogueGroups" is required. Blank text yields neither a record
  // nor a failure.
  static engine::JsonResult<Catalogues> Read(std::string_view text);
};
