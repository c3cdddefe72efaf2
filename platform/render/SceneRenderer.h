#pragma once
// Turns the loaded scenes into a DrawList: each enabled camera in rising depth (background image,
// models, sprites, world canvases, particles and lines of the layers it sees), then the screen
// canvases over everything. Prepare() runs on the main thread and touches no GPU state except the
// uploads of new textures, models and the camera frame.

#include "render/DrawList.h"
#include "render/RenderSettings.h"
#include "render/ResourceCache.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

namespace engine {
class Camera;
class SceneObject;
}

namespace render {

struct CameraImage {
  const uint8_t* pixels = nullptr;  // rows from the top
  int width = 0, height = 0;
  PixelFormat format = PixelFormat::BGR8;
  uint64_t frameId = 0;  // a new id means new pixels
};

class SceneRenderer {
 public:
  explicit SceneRenderer(ResourceCache& cache);
  ~SceneRenderer();

  using CameraImageSource = std::function<bool(CameraImage&)>;
  void SetCameraImageSource(CameraImageSource source) { cameraSource_ = std::move(source); }
  // 0 turns shadows off.
  void SetShadowMapSize(int size) { shadowMapSize_ = size; }
  int shadowMapSize() const { return shadowMapSize_; }
  // The ambient colour lives in RenderSettings, where scene scripts change it.
  void SetAmbient(glm::vec3 ambient) { RenderSettings::ambientLight = glm::vec4(ambient, 1.0f); }

  void Prepare(DrawList& out, int width, int height);
  // The size of the camera image last uploaded (0 before any).
  glm::ivec2 cameraImageSize() const { return cameraImageSize_; }
  // Frees the camera frame's texture (the cache owns the rest).
  void Release();

 private:
  struct UiContext;
  void UploadCameraImage();
  void CollectCamera(DrawList& out, engine::Camera& camera, int width, int height);
  void DrawCanvas(DrawList& out, Pass& pass, engine::SceneObject& canvasObject, const glm::mat4& matrix, float pixelScale,
                  bool screen, int width, int height);
  void DrawUiObject(DrawList& out, Pass& pass, engine::SceneObject& object, const glm::mat4& parentMatrix,
                    glm::vec2 parentSize, UiContext& ctx);
  void AddQuad(DrawList& out, Pass& pass, const glm::mat4& m, glm::vec2 lo, glm::vec2 hi, glm::vec2 uvLo, glm::vec2 uvHi,
               const glm::vec4& color, TextureHandle texture, const UiContext* ctx);
  void AddSliced(DrawList& out, Pass& pass, const glm::mat4& m, glm::vec2 lo, glm::vec2 hi, glm::vec4 border,
                 glm::vec2 textureSize, float pixelScale, const glm::vec4& color, TextureHandle texture, const UiContext& ctx);
  void AddText(DrawList& out, Pass& pass, const glm::mat4& m, glm::vec2 lo, glm::vec2 hi, const std::string& text,
               float fontSize, const glm::vec4& color, int alignment, bool wrap, bool bestFit, int minSize, int maxSize,
               const UiContext& ctx);
  void DrawParticles(DrawList& out, Pass& pass, const glm::mat4& view, int cullingMask);
  // Line renderers' bands and lens flares' glows.
  void DrawBands(DrawList& out, Pass& pass, const glm::vec3& eye, int cullingMask);
  static TextureHandle MakeDotTexture(RenderDevice& device);

  ResourceCache& cache_;
  CameraImageSource cameraSource_;
  TextureHandle cameraTexture_;
  TextureHandle particleTexture_;  // a soft round dot, made on first use
  uint64_t cameraFrameId_ = 0;
  glm::ivec2 cameraImageSize_{0};
  int shadowMapSize_ = 1024;
  struct PictureTexture {
    TextureHandle texture;
    uint64_t id = 0;
    long lastFrame = 0;
  };
  std::map<uint64_t, PictureTexture> pictureTextures_;  // per camera, for pictures shown in its view
};

}  // namespace render
