#pragma once
// The desktop run's picture: a window when a display is there (or offscreen with --headless) that
// draws every frame, F12 and script screenshots into the screenshot folder, the window's close button
// as quit, Escape as the back key, F1 for the developer overlay, the mouse as the touch. The AR engine's camera frame is the
// background. A window minimised or hidden pauses the app, as a phone sent to the background does, and its
// return resumes it.

#include "render/GraphicsWindow.h"

#include <string>

struct DesktopOptions;

class DesktopWindow {
 public:
  // False with an error line when neither a window nor an offscreen context can be made.
  static bool Start(const DesktopOptions& options);
  static bool started();
  // Handles the window's events; called before each frame.
  static void Pump();
  // One window event as the device's input, pause or resume.
  static void Handle(const render::WindowEvent& event);
  // Writes <screenshot folder>/<name>.png from the last frame; the path written, or empty on failure.
  static std::string Screenshot(const std::string& name);
  static void Stop();
};
