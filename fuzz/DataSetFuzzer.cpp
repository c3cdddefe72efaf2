// A catalogue data set as downloaded from the content server or read from the stored copy.

#include "FuzzSupport.h"
#include "data/DataSetParser.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsupport::QuietLog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto result = DataSetParser::Parse(fuzzsupport::Text(data, size));
  if (result.value) {
    // Every page of an accepted data set can be walked without surprises.
    size_t names = 0;
    for (const auto& image : result.value->Images) names += image.Image.size();
    (void)names;
  }
  return 0;
}
