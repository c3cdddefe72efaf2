/*
 * Loads each resource the first time it is asked for, uploads it to the device and answers later
 * requests from maps keyed by path or name. Failed paths go into missing_, shared by textures and
 * models, and are not read again until ReleaseAll clears it. Models uploaded from kept data also
 * get a last-use frame, which Model refreshes and NextFrame checks to free the idle ones. The
 * device must outlive the cache.
 */
#include "render/ResourceCache.h"

#include "engine/Log.h"

namespace render {

ResourceCache::~ResourceCache() { ReleaseAll(); }

TextureInfo ResourceCache::Texture(const std::string& path) {
  if (auto it = textures_.find(path); it != textures_.end()) return it->second;
  if (missing_.count(path)) return {};
  ImageData image;
  std::string error;
  if (!ImageData::Load(path, image, error)) {
    engine::Log::Warning("ResourceCache::Texture(): " + error);
    missing_.insert(path);
    return {};
  }
  TextureInfo info{device_.CreateTexture(image.width, image.height, PixelFormat::RGBA8, image.pixels.data()), image.width,
                   image.height};
  textures_[path] = info;
  return info;
}

namespace {

void Destroy(RenderDevice& device, const UploadedModel& model) {
  for (MeshHandle m : model.meshes) device.DestroyMesh(m);
  for (TextureHandle t : model.images) {
    if (t) device.DestroyTexture(t);
  }
}

}  // namespace

const UploadedModel* ResourceCache::Model(const std::string& path, const GltfModel* kept) {
  // Only models uploaded from kept data have a last-use entry; those read from a file have none,
  // so NextFrame leaves them alone.
  if (auto it = models_.find(path); it != models_.end()) {
    if (auto use = keptModelLastUse_.find(path); use != keptModelLastUse_.end()) use->second = frame_;
    return it->second.get();
  }
  // Kept data needs no file, so an earlier failed read of this path does not block it.
  if (missing_.count(path) && !kept) return nullptr;
  auto model = std::make_unique<UploadedModel>();
  std::string error;
  if (kept) {
    // A copy, so dropping pixels and indices below leaves the caller's kept data whole for a later
    // upload.
    model->data = *kept;
  } else if (!GltfModel::Load(path, model->data, error)) {
    engine::Log::Warning("ResourceCache::Model(): " + error);
    missing_.insert(path);
    return nullptr;
  }
  for (const MeshData& mesh : model->data.meshes) model->meshes.push_back(device_.CreateMesh(mesh));
  for (ImageData& image : model->data.images) {
    // An image without pixels still takes a place, so a material's image number indexes this list
    // directly.
    model->images.push_back(image.empty() ? TextureHandle{}
                                          : device_.CreateTexture(image.width, image.height, PixelFormat::RGBA8, image.pixels.data()));
    image.pixels.clear();
    image.pixels.shrink_to_fit();
  }
  for (MeshData& mesh : model->data.meshes) mesh.indices.clear();  // on the device now; vertices stay for bounds
  if (kept) keptModelLastUse_[path] = frame_;
  // The map holds the model by pointer, so the returned address survives later inserts; it ends
  // when NextFrame or ReleaseAll frees the model.
  return models_.emplace(path, std::move(model)).first->second.get();
}

void ResourceCache::NextFrame() {
  ++frame_;
  for (auto it = keptModelLastUse_.begin(); it != keptModelLastUse_.end();) {
    // With the limit at 300, a model last asked for in frame 10 survives frame 310 and is freed in
    // frame 311.
    if (frame_ - it->second <= kUnusedFramesBeforeFree) {
      ++it;
      continue;
    }
    if (auto model = models_.find(it->first); model != models_.end()) {
      Destroy(device_, *model->second);
      models_.erase(model);
    }
    it = keptModelLastUse_.erase(it);
  }
}

Font* ResourceCache::DefaultFont() {
  if (font_ || fontFailed_) return font_.get();
  std::string error;
  font_ = Font::Load(fontPath_, error);
  if (!font_) {
    engine::Log::Warning("ResourceCache::DefaultFont(): " + error);
    fontFailed_ = true;
  }
  return font_.get();
}

RenderTargetHandle ResourceCache::Target(const std::string& name, int width, int height) {
  if (auto it = targets_.find(name); it != targets_.end()) {
    if (it->second.width == width && it->second.height == height) return it->second.handle;
    device_.DestroyRenderTarget(it->second.handle);
    targets_.erase(it);
  }
  RenderTargetHandle h = device_.CreateRenderTarget(width, height);
  targets_[name] = {h, width, height};
  return h;
}

TextureHandle ResourceCache::TargetTexture(const std::string& name) const {
  auto it = targets_.find(name);
  return it == targets_.end() ? TextureHandle{} : device_.RenderTargetTexture(it->second.handle);
}

void ResourceCache::ReleaseAll() {
  for (auto& [path, info] : textures_) device_.DestroyTexture(info.handle);
  textures_.clear();
  for (auto& [path, model] : models_) Destroy(device_, *model);
  models_.clear();
  keptModelLastUse_.clear();
  for (auto& [name, target] : targets_) device_.DestroyRenderTarget(target.handle);
  targets_.clear();
  if (font_) font_->Release(device_);
  font_.reset();
  fontFailed_ = false;
  missing_.clear();
}

}  // namespace render
