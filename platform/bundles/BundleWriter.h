#pragma once
// Writes .pak3d archives: from a source folder that holds bundle.json and the files it lists (the
// content tool's "bundle pack"), or from entries given in memory (tests and benchmarks).

#include "bundles/BundleManifest.h"

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

struct BundleEntry {
  std::string name;
  std::string data;
  // Unix mode bits stored as the entry's external attributes; 0 leaves them out.
  std::uint32_t unixMode = 0;
  bool compress = true;
};

class BundleWriter {
 public:
  // Writes the entries as they are (names unchecked), replacing out. False with error on failure.
  static bool WriteArchive(const std::string& out, const std::vector<BundleEntry>& entries, std::string& error);
  // Packs dir/bundle.json and every file it lists; checks the manifest, that each listed file exists
  // and that nothing in the folder is left unlisted (hidden files aside).
  static bool Pack(const std::string& dir, const std::string& out, std::string& error);
};

}  // namespace engine
