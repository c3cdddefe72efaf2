// A page image as downloaded with a data set: its declared size read from the header, then the image
// added to a target database (decoded only when the declared size is allowed).

#include "FuzzSupport.h"
#include "imagetarget/ImageFileHeader.h"
#include "imagetarget/TargetDatabase.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsupport::QuietLog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = fuzzsupport::WriteScratchFile("page", fuzzsupport::Text(data, size));
  if (const auto declared = imagetarget::ImageFileHeader::DeclaredSize(path)) {
    if (declared->width < 0 || declared->height < 0) std::abort();
  }
  imagetarget::TargetDatabase database;
  database.AddTarget("page", path, 0.21);
  return 0;
}
