/*
 * Owns the renderer's parts for the whole process and drives one frame through them: the scene
 * renderer walks the loaded scenes into list_, the device submits that list, and a real window
 * then shows the result. Start builds window, device, cache and scene renderer in that order
 * because later parts use earlier ones, and Stop takes them down in reverse. device_ doubles as
 * the running flag, so the frame methods do nothing or report failure while it is null.
 */
#include "render/RenderSystem.h"

#include "engine/Application.h"
#include "engine/Engine.h"
#include "engine/TypeRegistry.h"
#include "render/LensFlare.h"
#include "render/Light.h"
#include "render/LineRenderer.h"
#include "render/ModelRenderer.h"
#include "render/NullDevice.h"
#include "render/SpriteRenderer.h"
#include "render/detail/GlDevice.h"

#include <epoxy/gl.h>

#include <chrono>
#include <filesystem>

namespace render {
namespace {

double MsSince(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
}

}  // namespace

RenderSystem& RenderSystem::Instance() {
  static RenderSystem instance;
  return instance;
}

std::string DefaultFontPath() {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path packaged = fs::path(engine::Application::streamingAssetsPath()) / "fonts" / "DejaVuSans.ttf";
  // The empty check matters because an empty assets folder would turn the path into a relative
  // fonts/DejaVuSans.ttf. The error_code overload makes a failed lookup count as not found instead
  // of throwing.
  if (!engine::Application::streamingAssetsPath().empty() && fs::exists(packaged, ec)) return packaged.string();
  if (fs::exists("assets/fonts/DejaVuSans.ttf", ec)) return "assets/fonts/DejaVuSans.ttf";
  return CATALIVE_SYSTEM_FONT;
}

bool RenderSystem::Start(const RenderOptions& options, std::string& error) {
  if (started()) {
    error = "RenderSystem::Start(): started already";
    return false;
  }
  options_ = options;
  if (options.device == DeviceKind::OpenGL) {
    WindowOptions wo;
    wo.mode = options.mode;
    wo.width = options.width;
    wo.height = options.height;
    wo.title = options.title;
    // The GL device is made only once a window or offscreen context exists, since GL calls need a
    // current context.
    window_ = GraphicsWindow::Open(wo, error);
    if (!window_) return false;
    auto gl = std::make_unique<detail::GlDevice>();
    if (!gl->ok()) {
      error = gl->error();
      // The device goes before the window, so it is not left to be destroyed after its context.
      gl.reset();
      window_.reset();
      return false;
    }
    device_ = std::move(gl);
  } else {
    device_ = std::make_unique<NullDevice>();
  }
  cache_ = std::make_unique<ResourceCache>(*device_);
  cache_->SetFontPath(options.fontPath.empty() ? DefaultFontPath() : options.fontPath);
  scene_ = std::make_unique<SceneRenderer>(*cache_);
  // Stop leaves this step registered, so hooked_ keeps a second Start from adding another and
  // drawing each frame twice.
  if (!hooked_) {
    // The render phase lives as long as the process; it draws only while the system runs.
    engine::Engine::AddFacilityStep(engine::FramePhase::Render, [] {
      if (Instance().started()) Instance().RenderFrame();
    });
    hooked_ = true;
  }
  return true;
}

void RenderSystem::Stop() {
  if (!started()) return;
  overlay_ = nullptr;
  // Scene textures and cached uploads are freed through the device, so both go while it still
  // exists, and the device goes while its window is still open.
  scene_->Release();
  scene_.reset();
  cache_->ReleaseAll();
  cache_.reset();
  device_->ReleaseAll();
  device_.reset();
  window_.reset();
  list_ = DrawList{};
}

void RenderSystem::RenderFrame() {
  if (!started()) return;
  using clock = std::chrono::steady_clock;
  auto t0 = clock::now();
  cache_->NextFrame();
  scene_->Prepare(list_, options_.width, options_.height);
  timings_.prepareMs = MsSince(t0);
  t0 = clock::now();
  device_->Submit(list_, options_.width, options_.height);
  timings_.submitMs = MsSince(t0);
  t0 = clock::now();
  // The cast is null for the null device, which therefore skips both showing the frame and the
  // overlay.
  if (auto* gl = dynamic_cast<detail::GlDevice*>(device_.get())) {
    if (window_ && window_->mode() == WindowMode::Window) {
      int dw = 0, dh = 0;
      window_->DrawableSize(dw, dh);
      gl->Present(dw, dh);
      if (overlay_) overlay_();
      window_->SwapBuffers();
    } else if (overlay_) {
      // Headless, the overlay goes into the frame itself so screenshots show it.
      gl->BindFrame();
      overlay_();
    }
  }
  timings_.presentMs = MsSince(t0);
}

bool RenderSystem::ReadFrame(ImageData& out) { return started() && device_->ReadFrame(out); }

bool RenderSystem::Screenshot(const std::string& path, std::string& error) {
  if (!started()) {
    error = "RenderSystem::Screenshot(): the renderer is not running";
    return false;
  }
  ImageData frame;
  if (!device_->ReadFrame(frame)) {
    error = "RenderSystem::Screenshot(): no frame has been drawn";
    return false;
  }
  return frame.WritePng(path, error);
}

std::vector<WindowEvent> RenderSystem::PollEvents() { return window_ ? window_->PollEvents() : std::vector<WindowEvent>{}; }

std::string RenderSystem::DeviceName() const {
  if (!started()) return "none";
  // An offscreen run also holds a window_, so a missing one while running means the null device.
  return window_ ? window_->RendererName() : "null device";
}

void RegisterRenderTypes() {
  engine::TypeRegistry::Register<Light>("Light");
  engine::TypeRegistry::Register<ModelRenderer>("ModelRenderer");
  engine::TypeRegistry::Register<SpriteRenderer>("SpriteRenderer");
  engine::TypeRegistry::Register<LineRenderer>("LineRenderer");
  engine::TypeRegistry::Register<LensFlare>("LensFlare");
  RegisterModelAnimations();
}

}  // namespace render
