/*
 * Stands in for a graphics device by recording sizes and counts in handle pools and discarding
 * pixel contents. Submit() keeps a copy of the list and the frame size, which ReadFrame() then
 * uses for a blank image.
 */
#include "render/NullDevice.h"

namespace render {

TextureHandle NullDevice::CreateTexture(int width, int height, PixelFormat, const void*) {
  ++stats_.textureUploads;
  return textures_.Add({width, height});
}

bool NullDevice::UpdateTexture(TextureHandle texture, int width, int height, PixelFormat, const void*) {
  Size* s = textures_.Get(texture);
  // A handle the pool no longer knows is refused and not counted as an upload.
  if (!s) return false;
  *s = {width, height};
  ++stats_.textureUploads;
  return true;
}

bool NullDevice::UpdateTextureRegion(TextureHandle texture, int, int, int, int, PixelFormat, const void*) {
  if (!textures_.Get(texture)) return false;
  ++stats_.textureUploads;
  return true;
}

void NullDevice::DestroyTexture(TextureHandle texture) { textures_.Remove(texture); }

MeshHandle NullDevice::CreateMesh(const MeshData& mesh) {
  ++stats_.meshUploads;
  // Only the number of indices is kept, not the geometry.
  return meshes_.Add(mesh.indices.size());
}

void NullDevice::DestroyMesh(MeshHandle mesh) { meshes_.Remove(mesh); }

RenderTargetHandle NullDevice::CreateRenderTarget(int width, int height) {
  // The target's colour texture is an ordinary one, so it adds to the upload count and to
  // liveTextures().
  return targets_.Add(CreateTexture(width, height, PixelFormat::RGBA8, nullptr));
}

TextureHandle NullDevice::RenderTargetTexture(RenderTargetHandle target) const {
  const TextureHandle* t = targets_.Get(target);
  return t ? *t : TextureHandle{};
}

void NullDevice::DestroyRenderTarget(RenderTargetHandle target) {
  // The target owns its texture, so both go together; an unknown handle does nothing.
  if (auto t = targets_.Remove(target)) DestroyTexture(*t);
}

void NullDevice::Submit(const DrawList& list, int width, int height) {
  last_ = list;
  width_ = width;
  height_ = height;
  ++stats_.framesSubmitted;
  // Each mesh entry and each batch counts as one draw call.
  for (const Pass& p : list.passes) stats_.drawCalls += static_cast<int>(p.meshes.size() + p.batches.size());
}

bool NullDevice::ReadFrame(ImageData& out) {
  // Fails until a frame with a positive size has been submitted.
  if (width_ <= 0 || height_ <= 0) return false;
  out.width = width_;
  out.height = height_;
  out.channels = 4;
  out.pixels.assign(static_cast<size_t>(width_) * height_ * 4, 0);
  return true;
}

// Statistics and the last submitted list survive this.
void NullDevice::ReleaseAll() {
  textures_.Clear();
  meshes_.Clear();
  targets_.Clear();
}

}  // namespace render
