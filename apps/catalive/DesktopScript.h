#pragma once
// Timed input steps for the desktop run (`--script FILE`), so a run can tap buttons, press keys, take
// screenshots and quit by itself. A step fires at the first frame at which the engine's time has reached its
// "at" (seconds) and, when it names one with "after", a log line containing that text has appeared since the
// previous step fired (then "wait" seconds more). Screen points are pixels from the top-left corner, as in a
// screenshot. See docs/desktop-run.md.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

class DesktopScript {
 public:
  struct Step {
    double at = 0.0;
    std::string after;  // a log text to wait for
    double wait = 0.0;  // seconds after that text appeared
    std::string kind;   // tap, press, move, release, drag, tapAction, tapObject, circleObject, key, screenshot,
                        // pause, resume, quit
    glm::vec2 point{0.0f};
    glm::vec2 to{0.0f};
    double duration = 0.2;  // drag (default 0.2 s) and circleObject (default 1 s)
    std::string text;       // action id, object name, key name or screenshot name
    int index = 0;          // tapObject, circleObject: which of the active objects of that name, in scene order
    float radius = 30.0f;   // circleObject: pixels from the object's centre
    float turns = 1.0f;     // circleObject: whole turns, clockwise on screen; negative turns counter-clockwise
  };

  // Reads a script file; on failure returns nothing and sets `error` to one line naming the step and field.
  static std::optional<std::vector<Step>> Parse(const std::string& json, std::string* error);
  static std::optional<std::vector<Step>> Load(const std::string& path, std::string* error);

  // Where the button of an action is drawn now (screen pixels, origin bottom-left), if it is on screen.
  using ActionLocator = std::function<std::optional<glm::vec2>(const std::string& actionId)>;
  // Where an active scene object (the index-th of that name) is drawn now, if it is on screen.
  using ObjectLocator = std::function<std::optional<glm::vec2>(const std::string& name, int index)>;
  using ScreenshotTaker = std::function<void(const std::string& name)>;

  // Starts running the steps from the next frame on; replaces a script already running.
  static void Run(std::vector<Step> steps, ActionLocator locator, ScreenshotTaker screenshots,
                  ObjectLocator objects = nullptr);
  static void SetScreenshotTaker(ScreenshotTaker screenshots);
  static bool Finished();
  static void Stop();
};
