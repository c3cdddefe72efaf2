/*
 * Joins the render system to the app: options go in at the start, window events come out as input,
 * pause, resume or quit. Start opens the drawing, hands over the camera image source and fills in
 * the developer overlay's actions. Pump then polls the events before each frame and passes them to
 * Handle one by one. Screenshots asked for by key, overlay or caller end in the same Screenshot
 * method. The state sits in plain variables without a lock, so the calls belong on one thread.
 */
#include "DesktopWindow.h"

#include "DesktopRun.h"
#include "engine/Application.h"
#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/Time.h"
#include "engine/SceneManager.h"
#include "engine/Scene.h"
#include "imagetarget/ArEngine.h"
#include "imagetarget/ImageTargetTypes.h"
#include "imagetarget/ImageTracker.h"
#include "render/DevOverlay.h"
#include "render/RenderSystem.h"

#include <cstdio>
#include <filesystem>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Copied from the options at Start; empty means the working folder at the time of the shot.
std::string screenshotDir;
// Holds the repacked camera rows. The image handed out may point into it, so it has to outlive the
// call that filled it.
std::vector<unsigned char> tightFrame;
// Shared by F12 and the overlay; Start sets it to 0, so numbering begins at screenshot-1.
int screenshotCount = 0;
// The window's minimising paused the app, so its return resumes it; a pause from elsewhere (a script)
// is not undone by the window.
bool pausedByWindow = false;

// Gives the renderer the AR engine's last frame, or false when there is none. out borrows its
// pixels: from the engine when the rows are tight, else from tightFrame, which the next such call
// overwrites.
bool CameraImage(render::CameraImage& out) {
  imagetarget::ArEngine::FrameView f;
  if (!imagetarget::ArEngine::Instance().LastFrame(f)) return false;
  const size_t row = static_cast<size_t>(f.width) * f.channels;
  const unsigned char* pixels = f.pixels;
  // A frame 640 wide with 3 channels has rows of 1920 bytes; with a stride of 2048 the copy drops
  // 128 bytes of padding per row.
  if (f.stride != row) {
    // The device takes tightly packed rows.
    tightFrame.resize(row * f.height);
    for (int y = 0; y < f.height; ++y) std::copy_n(f.pixels + f.stride * y, row, tightFrame.data() + row * y);
    pixels = tightFrame.data();
  }
  // Three channels are passed on as BGR; any other count is passed on as grey.
  out = {pixels, f.width, f.height, f.channels == 3 ? render::PixelFormat::BGR8 : render::PixelFormat::Gray8, f.id};
  return true;
}

}  // namespace

// Only a failure of the render system makes this false.
bool DesktopWindow::Start(const DesktopOptions& o) {
  render::RenderOptions ro;
  ro.mode = o.headless ? render::WindowMode::Offscreen : render::WindowMode::Window;
  ro.width = o.screenWidth;
  ro.height = o.screenHeight;
  std::string error;
  if (!render::RenderSystem::Instance().Start(ro, error)) {
    engine::Log::Error("DesktopWindow::Start(): " + error);
    return false;
  }
  render::RenderSystem::Instance().scene().SetCameraImageSource(&CameraImage);
  screenshotDir = o.screenshotDir;
  screenshotCount = 0;
  pausedByWindow = false;
  render::DevOverlay::Actions actions;
  actions.resetTracker = [] {
    imagetarget::ArEngine::Instance().Tracker().Reset();
    engine::Log::Info("Tracker reset");
  };
  actions.restartScene = [] {
    if (engine::Scene* scene = engine::SceneManager::GetActiveScene()) engine::SceneManager::LoadSceneAsync(scene->name());
  };
  actions.screenshot = [] { Screenshot("screenshot-" + std::to_string(++screenshotCount)); };
  // Reads the tracker's last result anew on each call, so the figures follow the frames.
  actions.figures = [] {
    const imagetarget::FrameResult& r = imagetarget::ArEngine::Instance().LastResult();
    char ms[64];
    std::snprintf(ms, sizeof ms, "%.1f ms recognition, %.1f ms tracking", r.recognitionMs, r.trackingMs);
    return std::vector<std::pair<std::string, std::string>>{{"Tracked pages", std::to_string(r.targets.size())}, {"AR", ms}};
  };
  // A missing overlay costs a warning only; the run goes on drawing.
  if (!render::DevOverlay::Instance().Start(std::move(actions), error)) engine::Log::Warning(error);
  render::DevOverlay::Instance().SetVisible(o.devOverlay);
  engine::Log::Info(std::string(o.headless ? "Drawing offscreen" : "Window open") + " at " + std::to_string(o.screenWidth) + "x" +
                    std::to_string(o.screenHeight) + " on " + render::RenderSystem::Instance().DeviceName());
  return true;
}

bool DesktopWindow::started() { return render::RenderSystem::Instance().started(); }

// Does nothing in a run that does not draw, so it can be called before each frame either way.
void DesktopWindow::Pump() {
  if (!started()) return;
  for (const render::WindowEvent& e : render::RenderSystem::Instance().PollEvents()) Handle(e);
}

// Does not ask whether drawing has started, so an event can also be handed in directly.
void DesktopWindow::Handle(const render::WindowEvent& e) {
  switch (e.kind) {
    case render::WindowEventKind::Quit: engine::Application::Quit(); break;
    case render::WindowEventKind::KeyDown:
      if (e.key == render::WindowKey::Escape) engine::Input::PressKey(engine::KeyCode::Escape);
      else if (e.key == render::WindowKey::Space) engine::Input::PressKey(engine::KeyCode::Space);
      else if (e.key == render::WindowKey::Return) engine::Input::PressKey(engine::KeyCode::Return);
      else if (e.key == render::WindowKey::F12) Screenshot("screenshot-" + std::to_string(++screenshotCount));
      else if (e.key == render::WindowKey::F1) render::DevOverlay::Instance().Toggle();
      // F1 and F12 have had their own effect above and are also passed to the app as key presses.
      if (e.key == render::WindowKey::F1) engine::Input::PressKey(engine::KeyCode::F1);
      if (e.key == render::WindowKey::F12) engine::Input::PressKey(engine::KeyCode::F12);
      // Maps by distance: Digit3 is 3 past Digit0 and becomes Alpha0 + 3. This relies on the
      // digits being consecutive in both enums.
      if (e.key >= render::WindowKey::Digit0 && e.key <= render::WindowKey::Digit9) {
        engine::Input::PressKey(static_cast<engine::KeyCode>(static_cast<int>(engine::KeyCode::Alpha0) +
                                                             (static_cast<int>(e.key) - static_cast<int>(render::WindowKey::Digit0))));
      }
      break;
    // The mouse is the touch: window pixels were turned into screen pixels, origin bottom-left.
    case render::WindowEventKind::PointerDown: engine::Input::QueuePointer(engine::PointerPhase::Down, {e.x, e.y}); break;
    case render::WindowEventKind::PointerMove: engine::Input::QueuePointer(engine::PointerPhase::Move, {e.x, e.y}); break;
    case render::WindowEventKind::PointerUp: engine::Input::QueuePointer(engine::PointerPhase::Up, {e.x, e.y}); break;
    case render::WindowEventKind::Minimized:
      // If something else has already paused the app, the flag stays false and the window's return
      // leaves it paused.
      if (!engine::Application::isPaused()) {
        engine::Log::Info("DesktopWindow: the window is out of sight, the app pauses");
        pausedByWindow = true;
        engine::Application::Pause();
      }
      break;
    case render::WindowEventKind::Restored:
      // The flag is cleared even when the app was resumed by other means in between; the inner
      // check then avoids a second resume.
      if (pausedByWindow) {
        pausedByWindow = false;
        if (engine::Application::isPaused()) {
          engine::Log::Info("DesktopWindow: the window is back, the app resumes");
          engine::Application::Resume();
        }
      }
      break;
    default: break;
  }
}

std::string DesktopWindow::Screenshot(const std::string& name) {
  if (!started()) {
    engine::Log::Warning("DesktopWindow::Screenshot(): nothing is drawn in this run");
    return {};
  }
  const fs::path dir = screenshotDir.empty() ? fs::current_path() : fs::path(screenshotDir);
  // A folder that cannot be made is not reported here; the write below decides the result.
  std::error_code ec;
  fs::create_directories(dir, ec);
  // Only a plain file name: a script cannot write outside the screenshot folder.
  const std::string file = fs::path(name).filename().string();
  // "a/b" is cut to "b" above. A name ending in a slash leaves nothing, and ".." would mean a
  // folder, so both are refused.
  if (file.empty() || file == "." || file == "..") {
    engine::Log::Warning("DesktopWindow::Screenshot(): '" + name + "' is no file name");
    return {};
  }
  // "menu" becomes menu.png and "menu.png" stays. The test is case-sensitive, so "menu.PNG"
  // becomes menu.PNG.png.
  const fs::path path = dir / (file.ends_with(".png") ? file : file + ".png");
  std::string error;
  if (!render::RenderSystem::Instance().Screenshot(path.string(), error)) {
    engine::Log::Warning("DesktopWindow::Screenshot(): " + error);
    return {};
  }
  engine::Log::Info("Screenshot " + path.string());
  return path.string();
}

// Ends in the reverse order of Start. The frame buffer is emptied last, as the renderer may hold a
// pointer into it until it has stopped.
void DesktopWindow::Stop() {
  render::DevOverlay::Instance().Stop();
  render::RenderSystem::Instance().Stop();
  tightFrame.clear();
}
