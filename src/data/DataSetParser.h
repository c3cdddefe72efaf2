#pragma once
// Reads catalogue data-set text into ARImageTargets with the type-tag-honouring JSON reader. The
// same reader settings serve every call; blank text yields no record and no failure.

#include "data/ARImageTargets.h"
#include "engine/JsonTypeRegistry.h"
#include "engine/TypedJsonReader.h"

#include <memory>
#include <string_view>

class DataSetParser {
 public:
  // The data set, or a failure "<JSON path>: <what is wrong>"; neither for blank text.
  static engine::JsonResult<ARImageTargets> Parse(std::string_view text);

  // The record classes of a data set, described once.
  static const engine::JsonTypeRegistry& Registry();
};
