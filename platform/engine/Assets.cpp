/*
 * Loads assets from disk and shares them through two levels of cache. Cache() owns one object per
 * kind or type and full path, while Known() is a shortcut from the path as asked to the same
 * object, saving the path work on repeated lookups. LoadAny and LoadSelfReading fill the first,
 * Remember fills the second and Loaded reads it. Whatever drops entries from Cache() must also
 * empty Known(), or dropped assets would still be found. The maps have no lock, so calls must not
 * overlap between threads.
 */
#include "engine/Assets.h"

#include "engine/Application.h"
#include "engine/FileUtil.h"

#include <cstring>
#include <filesystem>
#include <string_view>
#include <unordered_map>

namespace engine {
namespace {

// Hashed: the keys are long paths that share their beginning, and every template copy looks its assets up.
std::unordered_map<std::string, std::shared_ptr<Asset>>& Cache() {
  // Created on first use, so it is ready even for a call made while other static objects are being
  // set up.
  static std::unordered_map<std::string, std::shared_ptr<Asset>> cache;
  return cache;
}

// With is_transparent here and equal_to<> in StringMap, find accepts a string_view without
// building a std::string.
struct StringHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};
template <class V>
using StringMap = std::unordered_map<std::string, V, StringHash, std::equal_to<>>;

// Type key → base folder → path as asked → asset; emptied whenever the cache drops anything.
std::unordered_map<const char*, StringMap<StringMap<std::shared_ptr<Asset>>>>& Known() {
  // The outer key is hashed and compared as a pointer, not as text, so a type must pass the very
  // same pointer each time.
  static std::unordered_map<const char*, StringMap<StringMap<std::shared_ptr<Asset>>>> known;
  return known;
}

// Lowest byte first: 10 B1 02 00 gives 0x0002B110, which is 176400. The caller must make sure four
// bytes are there.
uint32_t ReadLE32(const std::string& s, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(s[at + static_cast<size_t>(i)]);
  return v;
}

// Seconds of sound in a canonical RIFF/WAVE file, 0 when the header is not understood.
float WavLength(const std::string& data) {
  if (data.size() < 12 || data.compare(0, 4, "RIFF") != 0 || data.compare(8, 4, "WAVE") != 0) return 0.0f;
  uint32_t byteRate = 0;
  size_t at = 12;
  while (at + 8 <= data.size()) {
    const std::string id = data.substr(at, 4);
    const uint32_t size = ReadLE32(data, at + 4);
    if (id == "fmt " && at + 16 <= data.size()) byteRate = ReadLE32(data, at + 16);
    // Bytes of sound divided by bytes per second: 352800 / 176400 gives 2 seconds. The format
    // chunk has to come before the data chunk, otherwise the rate is still 0 and so is the result.
    if (id == "data") return byteRate ? static_cast<float>(size) / static_cast<float>(byteRate) : 0.0f;
    at += 8 + size + (size & 1u);
  }
  return 0.0f;
}

}  // namespace

// Drops the folders and the last extension only: "ui/Farm.scene.json" gives "Farm.scene".
std::string Asset::name() const { return std::filesystem::path(path_).stem().string(); }

std::string AssetDatabase::Resolve(const std::string& path, const std::string& root) {
  // Templates resolve the same few references for every copy they make; normalising a path is costly.
  const std::string& base = root.empty() ? Application::streamingAssetsPath() : root;
  static std::unordered_map<std::string, std::string> resolved;
  std::string key;
  key.reserve(base.size() + path.size() + 1);
  // The zero byte keeps the pair apart: without it, base "ab" with path "c" and base "a" with path
  // "bc" would share a key.
  key.append(base).push_back('\0');
  key.append(path);
  if (auto it = resolved.find(key); it != resolved.end()) return it->second;
  if (resolved.size() > 4096) resolved.clear();
  // Works on the text alone, turning "assets" and "img/../snd/a.wav" into "assets/snd/a.wav". The
  // disk is not consulted, so stored results stay valid when files change and Clear need not drop
  // them.
  std::string full = (std::filesystem::path(base) / path).lexically_normal().string();
  resolved.emplace(std::move(key), full);
  return full;
}

std::shared_ptr<Asset> AssetDatabase::LoadAny(const std::string& fullPath, int kind, std::string& error) {
  auto& cache = Cache();
  // The kind is part of the key, so one file can be loaded both as text and as a clip.
  const std::string key = std::to_string(kind) + ":" + fullPath;
  if (auto it = cache.find(key); it != cache.end()) return it->second;
  std::string data;
  // Read for every kind, so a missing file is reported here even for a sprite, which keeps none of
  // the bytes.
  if (!ReadTextFile(fullPath, data, &error)) return nullptr;
  std::shared_ptr<Asset> asset;
  switch (kind) {
    case 1: {
      auto clip = std::make_shared<AudioClip>();
      clip->length_ = WavLength(data);
      asset = clip;
      break;
    }
    case 2: asset = std::make_shared<Sprite>(); break;
    case 3: {
      auto text = std::make_shared<TextAsset>();
      text->text_ = std::move(data);
      asset = text;
      break;
    }
    default: error = "unknown asset kind"; return nullptr;
  }
  asset->path_ = fullPath;
  cache[key] = asset;
  return asset;
}

std::shared_ptr<Asset> AssetDatabase::LoadSelfReading(const std::string& path, const std::string& root,
                                                      const char* typeKey, const Reader& read, std::string& error) {
  auto& cache = Cache();
  AssetSource source;
  source.path = path;
  source.fullPath = Resolve(path, root);
  source.root = root;
  const std::string key = std::string(typeKey) + ":" + source.fullPath;
  if (auto it = cache.find(key); it != cache.end()) return it->second;
  if (!ReadTextFile(source.fullPath, source.text, &error)) return nullptr;
  // No iterator into the cache is held across this call, so a reader may load further assets. A
  // null result is not stored, and the next request tries again.
  std::shared_ptr<Asset> asset = read(source, error);
  if (!asset) return nullptr;
  asset->path_ = source.fullPath;
  cache[key] = asset;
  return asset;
}

// Uses find at each level so that a miss adds no empty maps. Null means not remembered yet, not
// that the file is missing.
std::shared_ptr<Asset> AssetDatabase::Loaded(const char* typeKey, const std::string& path, const std::string& root) {
  const std::string& base = root.empty() ? Application::streamingAssetsPath() : root;
  auto& known = Known();
  const auto type = known.find(typeKey);
  if (type == known.end()) return nullptr;
  const auto folder = type->second.find(std::string_view(base));
  if (folder == type->second.end()) return nullptr;
  const auto asset = folder->second.find(std::string_view(path));
  return asset == folder->second.end() ? nullptr : asset->second;
}

void AssetDatabase::Remember(const char* typeKey, const std::string& path, const std::string& root,
                             const std::shared_ptr<Asset>& asset) {
  // Must choose the base exactly as Loaded does, or remembered assets would not be found.
  const std::string& base = root.empty() ? Application::streamingAssetsPath() : root;
  Known()[typeKey][base][path] = asset;
}

// Drops only the references held here. An asset still in use elsewhere lives on, and loading it
// again makes a second object.
void AssetDatabase::Clear() {
  Cache().clear();
  Known().clear();
}

void AssetDatabase::Forget(const std::string& folder) {
  // The added slash keeps "bundles/a" from matching "bundles/ab/x.png". Pass the folder without a
  // trailing slash, since normalising would keep it.
  const std::string prefix = std::filesystem::path(folder).lexically_normal().string() + "/";
  // Emptied whole, because its keys are paths as asked and cannot be matched against the folder
  // directly.
  Known().clear();
  auto& cache = Cache();
  for (auto it = cache.begin(); it != cache.end();) {
    if (it->second->path().compare(0, prefix.size(), prefix) == 0) it = cache.erase(it);
    else ++it;
  }
}

}  // namespace engine
