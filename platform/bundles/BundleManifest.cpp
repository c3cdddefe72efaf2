/*
 * Turns the text of a bundle's table of contents into a checked BundleManifest and back into JSON.
 * Parse fills a local manifest, sends each listed path through IsSafeEntryName and assigns the
 * caller's object only at the end, so a failed parse leaves it untouched. BundleWriter::Pack and
 * UnpackBundle both rely on these checks, so a rule changed here changes what can be packed as
 * well as what can be loaded.
 */
#include "bundles/BundleManifest.h"

#include <nlohmann/json.hpp>

#include <set>

namespace engine {

// Splits on '/' and checks each part. The loop runs while start <= size so that a trailing slash
// is caught: for "a/" the first part is "a", start becomes 2, and the second pass sees an empty
// part and refuses the name.
bool BundleManifest::IsSafeEntryName(std::string_view name) {
  if (name.empty() || name.size() > 1024 || name.front() == '/') return false;
  size_t start = 0;
  while (start <= name.size()) {
    const size_t end = std::min(name.find('/', start), name.size());
    const std::string_view part = name.substr(start, end - start);
    if (part.empty() || part == "." || part == "..") return false;
    start = end + 1;
  }
  for (const char c : name) {
    // Without the cast, UTF-8 bytes from 0x80 up would be negative where char is signed and fail
    // the control character test.
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7f || c == '\\' || c == ':') return false;
  }
  return true;
}

std::string BundleManifest::SceneNameOf(std::string_view scenePath) {
  const size_t slash = scenePath.rfind('/');
  std::string_view file = slash == std::string_view::npos ? scenePath : scenePath.substr(slash + 1);
  const std::string_view suffix(kSceneSuffix);
  // Strictly longer, so a file called just ".scene.json" keeps its name instead of becoming empty.
  if (file.size() > suffix.size() && file.substr(file.size() - suffix.size()) == suffix) {
    file.remove_suffix(suffix.size());
  }
  return std::string(file);
}

bool BundleManifest::Parse(std::string_view text, BundleManifest& out, std::string& error) {
  // The false argument turns exceptions off; malformed text comes back as a discarded value.
  const auto data = nlohmann::json::parse(text, nullptr, false);
  if (data.is_discarded() || !data.is_object()) {
    error = "bundle.json is not a JSON object";
    return false;
  }
  BundleManifest m;
  // Both lists are optional, so a misspelt key such as "asset" would otherwise pass as an empty
  // list.
  for (auto it = data.begin(); it != data.end(); ++it) {
    const std::string& key = it.key();
    if (key != "name" && key != "formatVersion" && key != "scenes" && key != "assets") {
      error = "bundle.json: unknown key '" + key + "'";
      return false;
    }
  }
  if (!data.contains("name") || !data["name"].is_string() || data["name"].get<std::string>().empty()) {
    error = "bundle.json: \"name\" must be a non-empty text";
    return false;
  }
  m.name = data["name"].get<std::string>();
  if (!data.contains("formatVersion") || !data["formatVersion"].is_number_integer()) {
    error = "bundle.json: \"formatVersion\" must be a whole number";
    return false;
  }
  const auto version = data["formatVersion"].get<long long>();
  if (version != kFormatVersion) {
    error = "bundle.json: format version " + std::to_string(version) + " is not supported (expected " +
            std::to_string(kFormatVersion) + ")";
    return false;
  }
  // Shared by both readList calls, so a path in scenes and again in assets is refused too. Seeding
  // it with bundle.json keeps the manifest from listing itself.
  std::set<std::string> seen{kFileName};
  auto readList = [&](const char* key, std::vector<std::string>& list) {
    if (!data.contains(key)) return true;
    if (!data[key].is_array()) {
      error = std::string("bundle.json: \"") + key + "\" must be an array of entry paths";
      return false;
    }
    for (const auto& item : data[key]) {
      if (!item.is_string()) {
        error = std::string("bundle.json: \"") + key + "\" must be an array of entry paths";
        return false;
      }
      const std::string path = item.get<std::string>();
      if (!IsSafeEntryName(path)) {
        error = std::string("bundle.json: \"") + key + "\": unsafe entry path '" + path + "'";
        return false;
      }
      if (!seen.insert(path).second) {
        error = std::string("bundle.json: \"") + key + "\": entry '" + path + "' is listed twice";
        return false;
      }
      list.push_back(path);
    }
    return true;
  };
  if (!readList("scenes", m.scenes) || !readList("assets", m.assets)) return false;
  // Scene names ignore folders: "a/Farm.scene.json" and "b/Farm.scene.json" are different paths
  // but both give "Farm", so the second is refused.
  std::set<std::string> sceneNames;
  for (const auto& scene : m.scenes) {
    const std::string suffix(kSceneSuffix);
    if (scene.size() <= suffix.size() || scene.compare(scene.size() - suffix.size(), suffix.size(), suffix) != 0) {
      error = "bundle.json: scene '" + scene + "' does not end in " + suffix;
      return false;
    }
    if (!sceneNames.insert(SceneNameOf(scene)).second) {
      error = "bundle.json: two scenes are named '" + SceneNameOf(scene) + "'";
      return false;
    }
  }
  out = std::move(m);
  return true;
}

std::string BundleManifest::ToJson() const {
  // ordered_json keeps the keys in the order they are added; the plain json type would sort them.
  nlohmann::ordered_json data;
  data["name"] = name;
  data["formatVersion"] = formatVersion;
  data["scenes"] = scenes;
  data["assets"] = assets;
  return data.dump(2) + "\n";
}

}  // namespace engine
