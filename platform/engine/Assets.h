#pragma once
// Assets named by scene data ({"asset": "<path>"}): sounds, sprites and text, resolved against the
// packaged assets folder (or a bundle's folder) and cached by path.

#include <map>
#include <memory>
#include <string>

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

class AssetDatabase {
 public:
  // path is relative to root (the packaged assets folder when root is empty). Null with an error text
  // when the file does not exist or cannot be read.
  template <class T>
  static std::shared_ptr<T> Load(const std::string& path, std::string& error, const std::string& root = {});
  static std::string Resolve(const std::string& path, const std::string& root);
  static void Clear();

 private:
  static std::shared_ptr<Asset> LoadAny(const std::string& fullPath, int kind, std::string& error);
};

template <class T>
std::shared_ptr<T> AssetDatabase::Load(const std::string& path, std::string& error, const std::string& root) {
  int kind = 0;
  if constexpr (std::is_same_v<T, AudioClip>) kind = 1;
  else if constexpr (std::is_same_v<T, Sprite>) kind = 2;
  else if constexpr (std::is_same_v<T, TextAsset>) kind = 3;
  return std::dynamic_pointer_cast<T>(LoadAny(Resolve(path, root), kind, error));
}

}  // namespace engine
