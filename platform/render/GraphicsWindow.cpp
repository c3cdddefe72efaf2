/*
 * Opens the one SDL window the process may have, with its OpenGL context, and turns SDL's event
 * queue into plain records. Open() checks its input, starts SDL's video, then creates window and
 * context in that order; each failure undoes the steps before it and leaves a text in error. The
 * handles are stored only once everything has succeeded, and the destructor relies on that to know
 * what to release. A file-wide count, raised by Open() and lowered by the destructor, enforces the
 * single window. PollEvents() maps pointer positions back to frame pixels, since the window may be
 * scaled and letterboxed.
 */
#include "render/GraphicsWindow.h"

#include <SDL2/SDL.h>
#include <dlfcn.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cstdlib>

namespace render {
namespace {

// Open windows, 0 or 1: Open() refuses while it is above 0.
int windows = 0;

// Mesa's driver libraries (and libdbus, which SDL loads for a window) are unloaded at shut-down while
// LeakSanitizer still needs their symbols to match its suppressions; keeping them loaded makes their
// one-off allocations nameable.
void PinDriverLibraries() {
  static bool pinned = false;
  if (pinned) return;
  pinned = true;
  for (const char* lib : {"libEGL_mesa.so.0", "libGLX_mesa.so.0", "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", "libdbus-1.so.3"}) {
    // The result is ignored, so a library that is not installed is simply passed over.
    // RTLD_NODELETE keeps a loaded one mapped even after SDL closes its own handle.
    dlopen(lib, RTLD_NOW | RTLD_NODELETE | RTLD_GLOBAL);
  }
}

WindowKey KeyOf(SDL_Keycode k) {
  switch (k) {
    case SDLK_ESCAPE: case SDLK_AC_BACK: return WindowKey::Escape;
    case SDLK_SPACE: return WindowKey::Space;
    case SDLK_RETURN: return WindowKey::Return;
    case SDLK_F1: return WindowKey::F1;
    case SDLK_F12: return WindowKey::F12;
    case SDLK_0: case SDLK_1: case SDLK_2: case SDLK_3: case SDLK_4:
    case SDLK_5: case SDLK_6: case SDLK_7: case SDLK_8: case SDLK_9:
      // Relies on both the SDL digit keycodes and Digit0 to Digit9 being consecutive: SDLK_7 -
      // SDLK_0 is 7, which gives Digit7.
      return static_cast<WindowKey>(static_cast<int>(WindowKey::Digit0) + (k - SDLK_0));
    default: return WindowKey::Other;
  }
}

}  // namespace

bool GraphicsWindow::DisplayAvailable() {
  const char* x = std::getenv("DISPLAY");
  const char* wl = std::getenv("WAYLAND_DISPLAY");
  // A variable that is set but empty counts as no display.
  return (x && *x) || (wl && *wl);
}

std::unique_ptr<GraphicsWindow> GraphicsWindow::Open(const WindowOptions& o, std::string& error) {
  PinDriverLibraries();
  if (windows > 0) {
    error = "GraphicsWindow::Open(): a window is open already";
    return nullptr;
  }
  if (o.width <= 0 || o.height <= 0) {
    error = "GraphicsWindow::Open(): the size must be positive";
    return nullptr;
  }
  // SDL picks its video driver during initialisation, so the hints have to come before
  // SDL_InitSubSystem().
  SDL_SetHint(SDL_HINT_VIDEODRIVER, o.mode == WindowMode::Offscreen ? "offscreen" : "");
  if (o.mode == WindowMode::Offscreen) SDL_SetHint(SDL_HINT_VIDEO_EGL_ALLOW_TRANSPARENCY, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    error = std::string("GraphicsWindow::Open(): no video: ") + SDL_GetError();
    return nullptr;
  }
  // These attributes apply to windows and contexts created afterwards, so they must be set before
  // SDL_CreateWindow().
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);

  // Until the end of Open() this object holds no handles, so dropping it on a failed return
  // releases nothing; the error branches clean up themselves.
  std::unique_ptr<GraphicsWindow> w(new GraphicsWindow);
  w->mode_ = o.mode;
  w->width_ = o.width;
  w->height_ = o.height;
  int ww = o.width, wh = o.height;
  Uint32 flags = SDL_WINDOW_OPENGL;
  if (o.mode == WindowMode::Window) {
    // A phone-sized screen is scaled down to fit the monitor.
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0) {
      // At most 90% of the usable area, and never enlarged. A 1000x1800 frame on a 1920x1000 area
      // gives min(1, 1.728, 0.5) = 0.5, so a 500x900 window; width_ and height_ keep the full
      // frame size.
      const float fit = std::min({1.0f, 0.9f * usable.w / ww, 0.9f * usable.h / wh});
      w->scale_ = fit;
      ww = std::max(1, static_cast<int>(ww * fit));
      wh = std::max(1, static_cast<int>(wh * fit));
    }
    flags |= SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  } else {
    flags |= SDL_WINDOW_HIDDEN;
  }
  SDL_Window* window = SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, ww, wh, flags);
  if (!window) {
    error = std::string("GraphicsWindow::Open(): no window: ") + SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return nullptr;
  }
  SDL_GLContext context = SDL_GL_CreateContext(window);
  if (!context) {
    error = std::string("GraphicsWindow::Open(): no OpenGL 3.3 core context: ") + SDL_GetError();
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return nullptr;
  }
  // Needs a current context, which SDL_GL_CreateContext() has just provided. The version is major
  // * 10 + minor, so 3.3 reads as 33.
  if (epoxy_gl_version() < 33) {
    error = "GraphicsWindow::Open(): OpenGL " + std::to_string(epoxy_gl_version()) + " is older than 3.3";
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return nullptr;
  }
  // Swaps do not wait for the display's refresh, so pacing frames is left to the caller.
  SDL_GL_SetSwapInterval(0);
  w->window_ = window;
  w->context_ = context;
  ++windows;
  return w;
}

GraphicsWindow::~GraphicsWindow() {
  // The context goes before the window it was made for, and the video subsystem last.
  if (context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
  if (window_) SDL_DestroyWindow(static_cast<SDL_Window*>(window_));
  // Matches the count and the SDL_InitSubSystem() of a successful Open(); after a failed one,
  // window_ is null and both are left alone.
  if (window_) {
    --windows;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
}

void GraphicsWindow::DrawableSize(int& w, int& h) const { SDL_GL_GetDrawableSize(static_cast<SDL_Window*>(window_), &w, &h); }

std::string GraphicsWindow::RendererName() const {
  // glGetString() returns null without a current context, which shows up as "?".
  const GLubyte* r = glGetString(GL_RENDERER);
  const GLubyte* v = glGetString(GL_VERSION);
  return std::string(r ? reinterpret_cast<const char*>(r) : "?") + ", OpenGL " + (v ? reinterpret_cast<const char*>(v) : "?");
}

void GraphicsWindow::MakeCurrent() {
  SDL_GL_MakeCurrent(static_cast<SDL_Window*>(window_), static_cast<SDL_GLContext>(context_));
}

void GraphicsWindow::SwapBuffers() {
  // An offscreen window is hidden and has nothing to present, so the call does nothing there.
  if (mode_ == WindowMode::Window) SDL_GL_SwapWindow(static_cast<SDL_Window*>(window_));
}

std::vector<WindowEvent> GraphicsWindow::PollEvents() {
  std::vector<WindowEvent> out;
  SDL_Event e;
  auto toFrame = [this](int x, int y, WindowEvent& ev) {
    // Window pixels (top-left origin, letterboxed) to frame pixels (bottom-left origin).
    int ww = 0, wh = 0;
    SDL_GetWindowSize(static_cast<SDL_Window*>(window_), &ww, &wh);
    // The larger scale at which the whole frame fits, with the spare space split evenly. For a
    // 1000x1800 frame in a 700x900 window, s is 0.5 and ox 100, so a click at (350, 90) becomes
    // (500, 1620). Clicks on the bars fall outside the frame: window x 0 gives -200.
    const float s = std::min(static_cast<float>(ww) / width_, static_cast<float>(wh) / height_);
    const float ox = (ww - width_ * s) * 0.5f, oy = (wh - height_ * s) * 0.5f;
    ev.x = (x - ox) / s;
    ev.y = height_ - (y - oy) / s;
  };
  while (SDL_PollEvent(&e)) {
    const bool taken = eventHook_ && eventHook_(&e);
    // Only these mouse events are withheld when the hook takes them; keys, window events and quit
    // still reach the caller.
    if (taken && (e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP || e.type == SDL_MOUSEMOTION)) continue;
    // Starts as Quit, so the quit and close cases can push it unchanged.
    WindowEvent ev{WindowEventKind::Quit};
    switch (e.type) {
      case SDL_QUIT: out.push_back(ev); break;
      case SDL_KEYDOWN:
        // Holding a key down reports a single KeyDown.
        if (e.key.repeat) break;
        ev.kind = WindowEventKind::KeyDown;
        ev.key = KeyOf(e.key.keysym.sym);
        out.push_back(ev);
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        if (e.button.button != SDL_BUTTON_LEFT) break;
        ev.kind = e.type == SDL_MOUSEBUTTONDOWN ? WindowEventKind::PointerDown : WindowEventKind::PointerUp;
        toFrame(e.button.x, e.button.y, ev);
        out.push_back(ev);
        break;
      case SDL_MOUSEMOTION:
        // Movement is reported only while the left button is held, so hovering yields no events.
        if (!(e.motion.state & SDL_BUTTON_LMASK)) break;
        ev.kind = WindowEventKind::PointerMove;
        toFrame(e.motion.x, e.motion.y, ev);
        out.push_back(ev);
        break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
          out.push_back(ev);
        } else if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
          // The record carries no size; callers ask DrawableSize() for it.
          ev.kind = WindowEventKind::Resized;
          out.push_back(ev);
        } else if (e.window.event == SDL_WINDOWEVENT_MINIMIZED || e.window.event == SDL_WINDOWEVENT_HIDDEN) {
          // Without a window manager X11 only unmaps (hidden); with one, minimising sends both.
          ev.kind = WindowEventKind::Minimized;
          out.push_back(ev);
        } else if (e.window.event == SDL_WINDOWEVENT_RESTORED || e.window.event == SDL_WINDOWEVENT_SHOWN) {
          ev.kind = WindowEventKind::Restored;
          out.push_back(ev);
        }
        break;
      default: break;
    }
  }
  return out;
}

}  // namespace render
