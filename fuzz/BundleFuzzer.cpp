// A scenario bundle as downloaded: the archive opened, checked against its limits and unpacked, its
// manifest read; the bundle is then unloaded again.

#include "FuzzSupport.h"
#include "bundles/AssetBundle.h"

#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsupport::QuietLog();
  engine::AssetBundle::SetUnpackRoot((fuzzsupport::ScratchDir() / "unpacked").string());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = fuzzsupport::WriteScratchFile("input.pak3d", fuzzsupport::Text(data, size));
  // Small caps keep each run quick; the checks are the same at any size.
  engine::BundleLimits limits;
  limits.maxEntryBytes = 4u << 20;
  limits.maxTotalBytes = 16u << 20;
  limits.maxEntries = 256;
  std::string error;
  if (auto bundle = engine::AssetBundle::LoadFromFile(path, error, limits)) bundle->Unload();
  return 0;
}
