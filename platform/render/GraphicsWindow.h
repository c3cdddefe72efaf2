#pragma once
// The SDL window and its OpenGL 3.3 core context. Headless, it uses SDL's offscreen video driver (EGL
// on Mesa without any display), so tests and CI draw real frames; with a display it opens a window.
// Window events come back as plain records so callers need no SDL header.

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace render {

enum class WindowMode { Window, Offscreen };

struct WindowOptions {
  WindowMode mode = WindowMode::Offscreen;
  int width = 1280;   // the frame's size in pixels
  int height = 720;
  std::string title = "Catalive";
};

// Minimized: the window went out of sight (minimised or hidden); Restored: it is back (also sent when
// it is first shown, and after an unmaximise).
enum class WindowEventKind { Quit, KeyDown, PointerDown, PointerMove, PointerUp, Resized, Minimized, Restored };
enum class WindowKey { Other, Escape, Space, Return, F1, F12, Digit0, Digit1, Digit2, Digit3, Digit4, Digit5, Digit6, Digit7, Digit8, Digit9 };

struct WindowEvent {
  WindowEventKind kind;
  WindowKey key = WindowKey::Other;
  // Pointer position in frame pixels, origin bottom-left, y up.
  float x = 0, y = 0;
};

class GraphicsWindow {
 public:
  ~GraphicsWindow();
  GraphicsWindow(const GraphicsWindow&) = delete;
  GraphicsWindow& operator=(const GraphicsWindow&) = delete;

  // Null with an error text when neither a window nor an offscreen context can be made.
  static std::unique_ptr<GraphicsWindow> Open(const WindowOptions& options, std::string& error);
  // Whether a display is there to open a window on.
  static bool DisplayAvailable();

  WindowMode mode() const { return mode_; }
  int width() const { return width_; }
  int height() const { return height_; }
  void DrawableSize(int& w, int& h) const;
  std::string RendererName() const;
  void MakeCurrent();
  void SwapBuffers();
  std::vector<WindowEvent> PollEvents();
  // Sees every SDL event first (the developer overlay); returning true keeps pointer events from the app.
  void SetEventHook(std::function<bool(const void* sdlEvent)> hook) { eventHook_ = std::move(hook); }
  // The SDL handles, for the developer overlay's backend.
  void* sdlWindow() const { return window_; }
  void* glContext() const { return context_; }

 private:
  GraphicsWindow() = default;
  void* window_ = nullptr;
  void* context_ = nullptr;
  WindowMode mode_ = WindowMode::Offscreen;
  int width_ = 0, height_ = 0;
  float scale_ = 1.0f;  // window pixels per frame pixel
  std::function<bool(const void*)> eventHook_;
};

}  // namespace render
