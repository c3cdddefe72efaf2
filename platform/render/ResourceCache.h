#pragma once
// Textures, models, fonts and named render targets by path: read and uploaded once, handed out as
// handles, freed together at shut-down. A file that cannot be read is reported once and remembered as
// missing, so a bad path costs nothing on later frames. A bundle's model is uploaded from the data its
// renderer kept; every opening of a bundle has a folder of its own, so those uploads are freed once no
// frame has drawn them for a while, or each scenario load would add its models to the device for good.

#include "render/Font.h"
#include "render/GltfModel.h"
#include "render/RenderDevice.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>

namespace render {

struct UploadedModel {
  GltfModel data;  // meshes keep their vertex data for bounds; images are dropped after upload
  std::vector<MeshHandle> meshes;    // one per GltfModel mesh
  std::vector<TextureHandle> images;  // one per GltfModel image (empty handle for none)
};

struct TextureInfo {
  TextureHandle handle;
  int width = 0, height = 0;
};

class ResourceCache {
 public:
  explicit ResourceCache(RenderDevice& device) : device_(device) {}
  ~ResourceCache();
  ResourceCache(const ResourceCache&) = delete;
  ResourceCache& operator=(const ResourceCache&) = delete;

  // A PNG or JPEG; an empty handle when it cannot be read.
  TextureInfo Texture(const std::string& path);
  // `kept`: the model's data already read (a closed bundle's model), used instead of the file.
  const UploadedModel* Model(const std::string& path, const GltfModel* kept = nullptr);
  // The default UI font; null when no font can be read.
  Font* DefaultFont();
  void SetFontPath(std::string path) { fontPath_ = std::move(path); }
  // A named render target of that size; asked at another size, the old one is freed (its handles go
  // stale) and a new one made.
  RenderTargetHandle Target(const std::string& name, int width, int height);
  TextureHandle TargetTexture(const std::string& name) const;

  // Called before each frame is prepared (the last frame's draws are submitted): frees the uploads of
  // kept models that no frame has asked for in kUnusedFramesBeforeFree frames.
  void NextFrame();
  static constexpr uint64_t kUnusedFramesBeforeFree = 300;

  void ReleaseAll();
  RenderDevice& device() { return device_; }
  size_t textureCount() const { return textures_.size(); }
  size_t modelCount() const { return models_.size(); }

 private:
  RenderDevice& device_;
  std::map<std::string, TextureInfo> textures_;
  std::map<std::string, std::unique_ptr<UploadedModel>> models_;
  std::map<std::string, uint64_t> keptModelLastUse_;  // by path: the frame that last asked for it
  uint64_t frame_ = 0;
  struct SizedTarget {
    RenderTargetHandle handle;
    int width = 0, height = 0;
  };
  std::map<std::string, SizedTarget> targets_;
  std::set<std::string> missing_;
  std::unique_ptr<Font> font_;
  std::string fontPath_;
  bool fontFailed_ = false;
};

}  // namespace render
