#pragma once
// The table of contents of a .pak3d bundle (its "bundle.json"): the bundle's name, the format
// version, the scene files and the asset files it holds. Entry paths are relative to the archive root.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

struct BundleManifest {
  static constexpr int kFormatVersion = 1;
  static constexpr const char* kFileName = "bundle.json";
  static constexpr const char* kSceneSuffix = ".scene.json";

  std::string name;
  int formatVersion = kFormatVersion;
  std::vector<std::string> scenes;  // entry paths ending in ".scene.json"
  std::vector<std::string> assets;  // entry paths of everything the scenes use

  // Reads bundle.json; false with a reason on bad data (unknown keys, wrong types, an unsafe or
  // repeated path, a scene path without ".scene.json", an unknown format version).
  static bool Parse(std::string_view text, BundleManifest& out, std::string& error);
  std::string ToJson() const;

  // "scenes/Farm.scene.json" -> "Farm".
  static std::string SceneNameOf(std::string_view scenePath);
  // An entry name that can only name a file inside the archive's folder: relative, "/"-separated,
  // no "." or ".." or empty parts, no "\", ":" or control characters.
  static bool IsSafeEntryName(std::string_view name);
};

}  // namespace engine
