#pragma once
// The renderer as the app runs it: a window (or offscreen context, or no GPU at all), the device, the
// resource cache and the scene renderer, drawing one frame in the frame loop's render phase.
// Screenshots read the frame just drawn. One process-wide instance.

#include "render/DrawList.h"
#include "render/GraphicsWindow.h"
#include "render/RenderDevice.h"
#include "render/ResourceCache.h"
#include "render/SceneRenderer.h"

#include <functional>
#include <memory>
#include <string>

namespace render {

enum class DeviceKind { OpenGL, Null };

struct RenderOptions {
  WindowMode mode = WindowMode::Offscreen;
  DeviceKind device = DeviceKind::OpenGL;
  int width = 1280, height = 720;
  std::string title = "Catalive";
  std::string fontPath;  // empty: fonts/DejaVuSans.ttf in the packaged assets
};

struct FrameTimings {
  double prepareMs = 0;  // the scene walked into a draw list (main thread)
  double submitMs = 0;   // the draw list handed to the device
  double presentMs = 0;  // waiting for the frame and showing it
};

class RenderSystem {
 public:
  static RenderSystem& Instance();

  // Opens the window or context and joins the frame loop's render phase. False with an error text.
  bool Start(const RenderOptions& options, std::string& error);
  bool started() const { return device_ != nullptr; }
  void Stop();

  // Draws the loaded scenes now (the render phase calls it every frame).
  void RenderFrame();
  // Writes the last frame as PNG.
  bool Screenshot(const std::string& path, std::string& error);
  bool ReadFrame(ImageData& out);
  std::vector<WindowEvent> PollEvents();

  int width() const { return options_.width; }
  int height() const { return options_.height; }
  WindowMode mode() const { return options_.mode; }
  GraphicsWindow* window() { return window_.get(); }
  RenderDevice& device() { return *device_; }
  ResourceCache& cache() { return *cache_; }
  SceneRenderer& scene() { return *scene_; }
  const DrawList& lastDrawList() const { return list_; }
  const FrameTimings& timings() const { return timings_; }
  std::string DeviceName() const;

  // Drawn over the frame after the scene (the developer overlay); sees the window's events first.
  void SetOverlay(std::function<void()> draw) { overlay_ = std::move(draw); }

 private:
  RenderSystem() = default;
  RenderOptions options_;
  std::unique_ptr<GraphicsWindow> window_;
  std::unique_ptr<RenderDevice> device_;
  std::unique_ptr<ResourceCache> cache_;
  std::unique_ptr<SceneRenderer> scene_;
  DrawList list_;
  FrameTimings timings_;
  std::function<void()> overlay_;
  bool hooked_ = false;
};

// Registers the renderer's component types (lights, model and sprite renderers).
void RegisterRenderTypes();
// The packaged font, or the system's copy when the assets folder has none.
std::string DefaultFontPath();

}  // namespace render
