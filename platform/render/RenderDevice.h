#pragma once
// What the scene renderer needs from a graphics device: textures, meshes and render targets behind
// handles, drawing one DrawList, and reading the frame back. The GL device draws for real; the null
// device keeps the same bookkeeping without a GPU, for logic tests.

#include "render/DrawList.h"
#include "render/ImageData.h"
#include "render/ResourcePool.h"

#include <vector>

namespace render {

// R8 is coverage (white with the value as alpha, for glyphs); Gray8 an opaque grey image.
enum class PixelFormat { RGBA8, BGR8, RGB8, R8, Gray8 };

struct MeshData {
  std::vector<MeshVertex> vertices;
  std::vector<uint32_t> indices;
};

struct DeviceStats {
  int textureUploads = 0;  // created or updated
  int meshUploads = 0;
  int drawCalls = 0;
  int framesSubmitted = 0;
};

class RenderDevice {
 public:
  virtual ~RenderDevice() = default;
  // pixels: rows from the top, tightly packed.
  virtual TextureHandle CreateTexture(int width, int height, PixelFormat format, const void* pixels) = 0;
  // Replaces the contents; a different size reallocates. False for a stale handle.
  virtual bool UpdateTexture(TextureHandle texture, int width, int height, PixelFormat format, const void* pixels) = 0;
  virtual bool UpdateTextureRegion(TextureHandle texture, int x, int y, int width, int height, PixelFormat format,
                                   const void* pixels) = 0;
  virtual void DestroyTexture(TextureHandle texture) = 0;
  virtual bool IsValid(TextureHandle texture) const = 0;
  virtual MeshHandle CreateMesh(const MeshData& mesh) = 0;
  virtual void DestroyMesh(MeshHandle mesh) = 0;
  virtual bool IsValid(MeshHandle mesh) const = 0;
  // A colour texture with depth that a camera can draw into.
  virtual RenderTargetHandle CreateRenderTarget(int width, int height) = 0;
  virtual TextureHandle RenderTargetTexture(RenderTargetHandle target) const = 0;
  virtual void DestroyRenderTarget(RenderTargetHandle target) = 0;

  // Draws the list into the frame of the given size.
  virtual void Submit(const DrawList& list, int width, int height) = 0;
  // The last frame drawn, rows from the top, RGBA8.
  virtual bool ReadFrame(ImageData& out) = 0;
  virtual void ReleaseAll() = 0;

  const DeviceStats& stats() const { return stats_; }

 protected:
  DeviceStats stats_;
};

}  // namespace render
