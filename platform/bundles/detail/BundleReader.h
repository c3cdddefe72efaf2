#pragma once
// Reads and checks a .pak3d archive and unpacks its listed entries into a folder. Runs on any thread;
// touches nothing but the archive, the folder and the progress counters.

#include "bundles/AssetBundle.h"
#include "bundles/BundleManifest.h"

#include <atomic>
#include <cstdint>
#include <string>

namespace engine::detail {

struct UnpackProgress {
  std::atomic<std::uint64_t> done{0};
  std::atomic<std::uint64_t> total{0};
};

// Unpacks into folder, which must exist and be empty. On failure returns false with error naming the
// archive and the entry; the caller removes the folder.
bool UnpackBundle(const std::string& archivePath, const std::string& folder, const BundleLimits& limits,
                  BundleManifest& manifest, std::string& error, UnpackProgress* progress);

}  // namespace engine::detail
