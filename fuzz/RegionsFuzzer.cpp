// The regions file: catalogue groups and the country codes that belong to each.

#include "FuzzSupport.h"
#include "app/Catalogues.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsupport::QuietLog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto result = Catalogues::Read(fuzzsupport::Text(data, size));
  if (result.value) {
    size_t codes = 0;
    for (const auto& group : result.value->CatalogueGroups) codes += group.Regions.size() + group.GroupName.size();
    (void)codes;
  }
  return 0;
}
