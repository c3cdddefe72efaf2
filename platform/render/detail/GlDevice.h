#pragma once
// The OpenGL 3.3 core device. Needs a current context (GraphicsWindow makes one). Every frame is drawn
// into an offscreen frame buffer first, so screenshots read the same pixels in a window and headless;
// Present() copies it to the window.

#include "render/RenderDevice.h"

#include <epoxy/gl.h>

namespace render::detail {

class GlDevice final : public RenderDevice {
 public:
  GlDevice();
  ~GlDevice() override;
  GlDevice(const GlDevice&) = delete;
  GlDevice& operator=(const GlDevice&) = delete;

  bool ok() const { return ok_; }
  const std::string& error() const { return error_; }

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

  // Copies the last frame to the default frame buffer, scaled to fit the drawable, letterboxed.
  void Present(int drawableWidth, int drawableHeight);
  // Makes the frame buffer of the last frame the drawing target (to draw an overlay into screenshots).
  void BindFrame() { glBindFramebuffer(GL_FRAMEBUFFER, frameFbo_); glViewport(0, 0, frameWidth_, frameHeight_); }
  // The GL name of a texture, for the developer overlay.
  GLuint NativeTexture(TextureHandle texture) const;

 private:
  struct Texture {
    GLuint id = 0;
    int width = 0, height = 0;
    PixelFormat format = PixelFormat::RGBA8;
  };
  struct Mesh {
    GLuint vao = 0, vbo = 0, ebo = 0;
    GLsizei indexCount = 0;
  };
  struct Target {
    GLuint fbo = 0, depth = 0;
    TextureHandle color;
    int width = 0, height = 0;
  };

  bool BuildPrograms();
  void EnsureFrame(int width, int height);
  void EnsureShadowMap(int size);
  void DrawPass(const DrawList& list, const Pass& pass, int targetWidth, int targetHeight);
  void DrawMeshes(const DrawList& list, const Pass& pass, bool transparent);
  void DrawShadowMap(const DrawList& list, const Pass& pass);
  void BindTexture(TextureHandle texture, GLuint unit);

  bool ok_ = false;
  std::string error_;
  ResourcePool<Texture, TextureTag> textures_;
  ResourcePool<Mesh, MeshTag> meshes_;
  ResourcePool<Target, RenderTargetTag> targets_;
  GLuint spriteProgram_ = 0, meshProgram_ = 0, depthProgram_ = 0, lineProgram_ = 0, bgrProgram_ = 0;
  GLuint spriteVao_ = 0, spriteVbo_ = 0, spriteEbo_ = 0;
  GLuint lineVao_ = 0, lineVbo_ = 0;
  GLuint white_ = 0;
  GLuint frameFbo_ = 0, frameColor_ = 0, frameDepth_ = 0;
  int frameWidth_ = 0, frameHeight_ = 0;
  GLuint shadowFbo_ = 0, shadowTex_ = 0;
  int shadowSize_ = 0;
  glm::mat4 lightMatrix_{1.0f};
  bool shadowsThisPass_ = false;
  int shadowLightIndex_ = -1;
};

}  // namespace render::detail
