#pragma once
// A device that draws nothing: handles, generations and upload counts behave as on the GL device,
// so logic tests can check what is uploaded and what is drawn without a GPU.

#include "render/RenderDevice.h"

namespace render {

class NullDevice final : public RenderDevice {
 public:
  TextureHandle CreateTexture(int width, int height, PixelFormat format, const void* pixels) override;
  bool UpdateTexture(TextureHandle texture, int width, int height, PixelFormat format, const void* pixels) override;
  bool UpdateTextureRegion(TextureHandle texture, int x, int y, int width, int height, PixelFormat format,
                           const void* pixels) override;
  void DestroyTexture(TextureHandle texture) override;
  bool IsValid(TextureHandle texture) const override { return textures_.Get(texture) != nullptr; }
  MeshHandle CreateMesh(const MeshData& mesh) override;
  void DestroyMesh(MeshHandle mesh) override;
  bool IsValid(MeshHandle mesh) const override { return meshes_.Get(mesh) != nullptr; }
  RenderTargetHandle CreateRenderTarget(int width, int height) override;
  TextureHandle RenderTargetTexture(RenderTargetHandle target) const override;
  void DestroyRenderTarget(RenderTargetHandle target) override;
  void Submit(const DrawList& list, int width, int height) override;
  bool ReadFrame(ImageData& out) override;
  void ReleaseAll() override;

  size_t liveTextures() const { return textures_.size(); }
  size_t liveMeshes() const { return meshes_.size(); }
  const DrawList& lastList() const { return last_; }

 private:
  struct Size {
    int width, height;
  };
  ResourcePool<Size, TextureTag> textures_;
  ResourcePool<size_t, MeshTag> meshes_;
  ResourcePool<TextureHandle, RenderTargetTag> targets_;
  DrawList last_;
  int width_ = 0, height_ = 0;
};

}  // namespace render
