#pragma once
// Assets named by scene data ({"asset": "<path>"}): sounds, sprites and text, resolved against the
// packaged assets folder (or a bundle's folder) and cached by path. Other libraries add asset types
// that read themselves from their file's text (see AssetSource).

#include <concepts>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeinfo>

namespace engine {

class Asset {
 public:
  virtual ~Asset() = default;
  const std::string& path() const { return path_; }
  // The file name without folder and extension, as scene data and logs name assets.
  std::string name() const;

 protected:
  friend class AssetDatabase;
  std::string path_;
};

class AudioClip : public Asset {
 public:
  // Length in seconds read from a WAV header; 0 when unknown.
  float length() const { return length_; }

 private:
  friend class AssetDatabase;
  float length_ = 0.0f;
};

class Sprite : public Asset {};

class TextAsset : public Asset {
 public:
  const std::string& text() const { return text_; }

 private:
  friend class AssetDatabase;
  std::string text_;
};

// What an asset type that reads itself is handed: the path as scene data named it, the resolved file,
// the folder further paths in the file are relative to, and the file's text.
struct AssetSource {
  std::string path;
  std::string fullPath;
  std::string root;
  std::string text;
};

// An asset type T reads itself when it has
//   static std::shared_ptr<T> FromSource(const AssetSource& source, std::string& error);
// returning null (with error) refuses the file.
template <class T>
concept SelfReadingAsset = requires(const AssetSource& source, std::string& error) {
  { T::FromSource(source, error) } -> std::convertible_to<std::shared_ptr<T>>;
};

class AssetDatabase {
 public:
  // path is relative to root (the packaged assets folder when root is empty). Null with an error text
  // when the file does not exist or cannot be read.
  template <class T>
  static std::shared_ptr<T> Load(const std::string& path, std::string& error, const std::string& root = {});
  static std::string Resolve(const std::string& path, const std::string& root);
  static void Clear();
  // Drops the cached assets read from below folder (a closed bundle's files); holders keep theirs.
  static void Forget(const std::string& folder);

 private:
  static std::shared_ptr<Asset> LoadAny(const std::string& fullPath, int kind, std::string& error);
  // Assets already loaded, by type and by the path and root they were asked for: a template's copies
  // ask for the same few again and again, and a repeated request then builds no key and resolves no path.
  static std::shared_ptr<Asset> Loaded(const char* typeKey, const std::string& path, const std::string& root);
  static void Remember(const char* typeKey, const std::string& path, const std::string& root,
                       const std::shared_ptr<Asset>& asset);
  using Reader = std::function<std::shared_ptr<Asset>(const AssetSource&, std::string&)>;
  static std::shared_ptr<Asset> LoadSelfReading(const std::string& path, const std::string& root, const char* typeKey,
                                                const Reader& read, std::string& error);
};

template <class T>
std::shared_ptr<T> AssetDatabase::Load(const std::string& path, std::string& error, const std::string& root) {
  const char* typeKey = typeid(T).name();
  if (std::shared_ptr<Asset> known = Loaded(typeKey, path, root)) return std::dynamic_pointer_cast<T>(known);
  std::shared_ptr<Asset> asset;
  if constexpr (SelfReadingAsset<T>) {
    auto read = [](const AssetSource& source, std::string& err) -> std::shared_ptr<Asset> {
      return T::FromSource(source, err);
    };
    asset = LoadSelfReading(path, root, typeKey, read, error);
  } else {
    int kind = 0;
    if constexpr (std::is_same_v<T, AudioClip>) kind = 1;
    else if constexpr (std::is_same_v<T, Sprite>) kind = 2;
    else if constexpr (std::is_same_v<T, TextAsset>) kind = 3;
    asset = LoadAny(Resolve(path, root), kind, error);
  }
  if (asset) Remember(typeKey, path, root, asset);
  return std::dynamic_pointer_cast<T>(asset);
}

}  // namespace engine
