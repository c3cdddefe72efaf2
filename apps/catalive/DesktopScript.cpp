/*
 * Turns a JSON list of input steps into queued pointer events, key presses, screenshots and pauses
 * while the engine runs. Parse checks the text and fills the steps; Run stores them in one
 * process-wide Runner, then adds a log sink and a hook in the input phase. Each frame the hook
 * first sends the releases and drag moves left over from earlier frames, then fires the steps
 * whose time and log text have come. The sink only touches the locked AfterWatch; Runner has no
 * lock and belongs to the thread that steps frames. Stop removes both registrations and resets the
 * state.
 */
#include "DesktopScript.h"

#include "engine/Application.h"
#include "engine/Engine.h"
#include "engine/FileUtil.h"
#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/Time.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <set>

namespace {

using Step = DesktopScript::Step;

// State of the running script. Steps before next have fired; next equal to the size means none are
// left.
struct Runner {
  std::vector<Step> steps;
  size_t next = 0;
  DesktopScript::ActionLocator locator;
  DesktopScript::ObjectLocator objects;
  DesktopScript::ScreenshotTaker screenshots;
  // Registration ids of the frame hook and the log sink; Stop takes 0 as not registered.
  int hook = 0;
  int sink = 0;
  // A press to release in a later frame, and drag moves still to come.
  std::optional<glm::vec2> pendingRelease;
  // Each event with the engine time it is due. Two gestures can overlap, so the list as a whole
  // need not be in time order.
  std::vector<std::pair<double, engine::PointerEvent>> timedPointer;
};

Runner& R() {
  static Runner runner;
  return runner;
}

// The next step's "after" text and when a line containing it was seen. The log sink runs on whichever
// thread logs (web, bundle and AR workers too), the frame on the main thread: both under the lock.
struct AfterWatch {
  std::mutex mutex;
  std::string text;
  bool seen = false;
  // Engine time of the first match; it means something only while seen is true.
  double seenAt = 0.0;

  // Arms the watch for a new text and forgets the last sighting. An empty text disarms it, since
  // the sink skips empty texts.
  void Await(const std::string& after) {
    std::lock_guard lock(mutex);
    text = after;
    seen = false;
  }
};

// Kept apart from Runner: Stop resets that one by assignment, which a struct holding a mutex does
// not allow.
AfterWatch& W() {
  static AfterWatch watch;
  return watch;
}

// Script points are measured from the top-left like screenshots; the engine's screen space from the bottom-left.
glm::vec2 ToEngine(glm::vec2 p) { return {p.x, static_cast<float>(engine::Screen::height()) - p.y}; }

// Takes exactly two finite numbers, at most 1e6 either way, and checks them as doubles before
// narrowing to float. Negative or off-screen points pass. On failure out is left as it was.
bool ReadPoint(const nlohmann::json& value, glm::vec2& out) {
  if (!value.is_array() || value.size() != 2 || !value[0].is_number() || !value[1].is_number()) return false;
  const double x = value[0].get<double>(), y = value[1].get<double>();
  if (!std::isfinite(x) || !std::isfinite(y) || std::abs(x) > 1e6 || std::abs(y) > 1e6) return false;
  out = {static_cast<float>(x), static_cast<float>(y)};
  return true;
}

// A missing key counts as success and leaves out alone, so the caller's preset is the default: a
// drag without "duration" keeps 0.2.
bool ReadSeconds(const nlohmann::json& step, const char* key, double& out) {
  if (!step.contains(key)) return true;
  const auto& v = step[key];
  if (!v.is_number() || !std::isfinite(v.get<double>()) || v.get<double>() < 0 || v.get<double>() > 1e6) return false;
  out = v.get<double>();
  return true;
}

// Carries out one step. Script points go through ToEngine, while points from the locators already
// have their origin at the bottom-left and are used as they come. A step whose target is not found
// logs a warning and still counts as fired, because OnFrame has already moved on.
void Fire(const Step& step) {
  Runner& r = R();
  const double now = engine::Time::timeAsDouble();
  // The release waits for the next frame, so press and release reach the input in separate frames.
  // Until then OnFrame fires no further step.
  if (step.kind == "tap") {
    engine::Input::QueuePointer(engine::PointerPhase::Down, ToEngine(step.point));
    r.pendingRelease = ToEngine(step.point);
  } else if (step.kind == "press") {
    engine::Input::QueuePointer(engine::PointerPhase::Down, ToEngine(step.point));
  } else if (step.kind == "move") {
    engine::Input::QueuePointer(engine::PointerPhase::Move, ToEngine(step.point));
  } else if (step.kind == "release") {
    engine::Input::QueuePointer(engine::PointerPhase::Up, ToEngine(step.point));
  } else if (step.kind == "drag") {
    // Down now, moves spread over the duration, up at its end.
    engine::Input::QueuePointer(engine::PointerPhase::Down, ToEngine(step.point));
    // With the default 0.2 s the moves are 0.025 s apart: a drag fired at 2.0 moves at 2.025, 2.05
    // and so on to 2.2. The release is due at 2.2 as well and follows the last move because it is
    // added after it.
    const int moves = 8;
    for (int i = 1; i <= moves; ++i) {
      const float f = static_cast<float>(i) / moves;
      const glm::vec2 p = ToEngine(step.point + (step.to - step.point) * f);
      r.timedPointer.push_back({now + step.duration * f, {engine::PointerPhase::Move, p}});
    }
    r.timedPointer.push_back({now + step.duration, {engine::PointerPhase::Up, ToEngine(step.to)}});
  } else if (step.kind == "tapAction") {
    // An empty locator is treated like a button that is not on screen.
    const std::optional<glm::vec2> at = r.locator ? r.locator(step.text) : std::nullopt;
    if (!at) {
      engine::Log::Warning("Script: no button of action " + step.text + " is on screen");
      return;
    }
    engine::Log::Info("Script: tap the button of action " + step.text);
    engine::Input::QueuePointer(engine::PointerPhase::Down, *at);
    r.pendingRelease = *at;
  } else if (step.kind == "tapObject") {
    const std::string what = step.text + (step.index ? " #" + std::to_string(step.index) : std::string());
    const std::optional<glm::vec2> at = r.objects ? r.objects(step.text, step.index) : std::nullopt;
    if (!at) {
      engine::Log::Warning("Script: no object " + what + " is on screen");
      return;
    }
    engine::Log::Info("Script: tap the object " + what);
    engine::Input::QueuePointer(engine::PointerPhase::Down, *at);
    r.pendingRelease = *at;
  } else if (step.kind == "circleObject") {
    // Down above the object's centre, then round it on a circle (clockwise on screen for positive
    // turns), moves spread over the duration at most 10 degrees apart, up where the circle ends.
    const std::string what = step.text + (step.index ? " #" + std::to_string(step.index) : std::string());
    // The centre is looked up once, so the circle stays where the object was when the step fired.
    const std::optional<glm::vec2> centre = r.objects ? r.objects(step.text, step.index) : std::nullopt;
    if (!centre) {
      engine::Log::Warning("Script: no object " + what + " is on screen");
      return;
    }
    engine::Log::Info("Script: circle the object " + what);
    // Position after the given number of turns. 0 gives 90 degrees, straight above the centre;
    // 0.25 gives 0 degrees, to its right, so positive turns run clockwise.
    auto at = [&](double turned) {
      const double a = (90.0 - 360.0 * turned) * 3.14159265358979323846 / 180.0;  // engine screen space has y up
      return *centre + step.radius * glm::vec2(static_cast<float>(std::cos(a)), static_cast<float>(std::sin(a)));
    };
    engine::Input::QueuePointer(engine::PointerPhase::Down, at(0.0));
    // 36 moves per turn make steps of 10 degrees. One turn gives 36 moves; 0.05 turns would give 2
    // and is raised to 4.
    const int moves = std::max(4, static_cast<int>(std::ceil(std::abs(step.turns) * 36.0)));
    for (int i = 1; i <= moves; ++i) {
      const double f = static_cast<double>(i) / moves;
      r.timedPointer.push_back({now + step.duration * f, {engine::PointerPhase::Move, at(step.turns * f)}});
    }
    r.timedPointer.push_back({now + step.duration, {engine::PointerPhase::Up, at(step.turns)}});
  } else if (step.kind == "key") {
    // Parse accepts only "back" as a key, so the step's text needs no check here.
    engine::Input::PressKey(engine::KeyCode::Escape);
  } else if (step.kind == "screenshot") {
    if (r.screenshots) {
      r.screenshots(step.text);
    } else {
      engine::Log::Warning("Script: no screenshot taken of " + step.text + ": nothing is drawn in this run");
    }
  } else if (step.kind == "pause") {
    engine::Log::Info("Script: pause");
    engine::Application::Pause();
  } else if (step.kind == "resume") {
    engine::Log::Info("Script: resume");
    engine::Application::Resume();
  } else if (step.kind == "quit") {
    engine::Log::Info("Script: quit");
    engine::Application::Quit();
  }
}

// Runs once per frame in the input phase. Leftover events go out before new steps fire, so
// whatever Fire schedules is sent in a later frame at the earliest, even with a duration of 0.
void OnFrame() {
  Runner& r = R();
  const double now = engine::Time::timeAsDouble();
  // Must come before the step loop, which stays shut while a release is pending.
  if (r.pendingRelease) {
    engine::Input::QueuePointer(engine::PointerPhase::Up, *r.pendingRelease);
    r.pendingRelease.reset();
  }
  // Due events go out in the order they were added. A long frame may send several moves at once,
  // still ahead of their release.
  for (auto it = r.timedPointer.begin(); it != r.timedPointer.end();) {
    if (it->first <= now) {
      engine::Input::QueuePointer(it->second.phase, it->second.position);
      it = r.timedPointer.erase(it);
    } else {
      ++it;
    }
  }
  // Several due steps may fire in one frame, up to and including the first tap that leaves a
  // release pending. A drag does not hold the loop: a step that falls due during it fires while
  // the pointer is still down.
  while (r.next < r.steps.size() && !r.pendingRelease) {
    // This refers into r.steps, so nothing Fire calls may replace the script while the step is in
    // use.
    const Step& step = r.steps[r.next];
    // "at" is engine time, not time since the previous step. Steps keep their list order: a later
    // one with a smaller "at" still waits for those before it.
    if (now < step.at) break;
    if (!step.after.empty()) {
      AfterWatch& w = W();
      // The lock must end with this block: Await below takes the same mutex, and so does the sink
      // when Fire logs. A text seen at 4.0 with a wait of 1.5 lets the step go at the first frame
      // from 5.5 on. Without "after", "wait" has no effect.
      std::lock_guard lock(w.mutex);
      if (!w.seen || now < w.seenAt + step.wait) break;
    }
    ++r.next;
    // Lines from now on (the fired step's own too) count for the step after it.
    W().Await(r.next < r.steps.size() ? r.steps[r.next].after : std::string());
    Fire(step);
  }
}

}  // namespace

// All or nothing: the first bad step ends the parse with its message. error is written without a
// null check, so callers must pass a string. An empty list is valid and gives a script that is
// finished at once.
std::optional<std::vector<Step>> DesktopScript::Parse(const std::string& text, std::string* error) {
  // The last argument turns exceptions off; malformed text comes back as a discarded value
  // instead.
  const nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
  if (doc.is_discarded() || !doc.is_array()) {
    *error = "the script must be a JSON list of steps";
    return std::nullopt;
  }
  static const std::set<std::string> kinds = {"tap",       "press",     "move",         "release", "drag",
                                              "tapAction", "tapObject", "circleObject", "key",     "screenshot",
                                              "pause",     "resume",    "quit"};
  std::vector<Step> steps;
  for (size_t i = 0; i < doc.size(); ++i) {
    const auto& s = doc[i];
    const std::string where = "step " + std::to_string(i + 1) + ": ";
    if (!s.is_object()) {
      *error = where + "must be an object";
      return std::nullopt;
    }
    Step step;
    if (!ReadSeconds(s, "at", step.at) || !ReadSeconds(s, "wait", step.wait)) {
      *error = where + "\"at\" and \"wait\" must be seconds from 0 to 1000000";
      return std::nullopt;
    }
    if (s.contains("after")) {
      if (!s["after"].is_string() || s["after"].get<std::string>().empty()) {
        *error = where + "\"after\" must be a log text";
        return std::nullopt;
      }
      step.after = s["after"].get<std::string>();
    }
    // Finds the one key that names the action. The other known fields are skipped here, as the
    // loop may meet them before the action; they are checked against the kind further down.
    for (const auto& [key, value] : s.items()) {
      if (key == "at" || key == "after" || key == "wait" || key == "to" || key == "duration" || key == "index" ||
          key == "radius" || key == "turns") {
        continue;
      }
      if (!kinds.count(key)) {
        *error = where + "unknown field \"" + key + "\"";
        return std::nullopt;
      }
      if (!step.kind.empty()) {
        *error = where + "one action per step, found \"" + step.kind + "\" and \"" + key + "\"";
        return std::nullopt;
      }
      step.kind = key;
      bool ok = true;
      if (key == "tap" || key == "press" || key == "move" || key == "release" || key == "drag") {
        ok = ReadPoint(value, step.point);
      } else if (key == "tapAction" || key == "tapObject" || key == "circleObject" || key == "screenshot") {
        ok = value.is_string() && !value.get<std::string>().empty();
        if (ok) step.text = value.get<std::string>();
      } else if (key == "key") {
        ok = value == "back";
        step.text = "back";
      } else if (key == "pause" || key == "resume" || key == "quit") {
        // Only the JSON literal true passes; 1 or "true" is refused.
        ok = value == true;
      }
      if (!ok) {
        *error = where + "bad value for \"" + key + "\"";
        return std::nullopt;
      }
    }
    if (step.kind.empty()) {
      *error = where + "no action (tap, press, move, release, drag, tapAction, tapObject, circleObject, key, screenshot, pause,"
                       " resume or quit)";
      return std::nullopt;
    }
    if (step.kind == "drag") {
      if (!s.contains("to") || !ReadPoint(s["to"], step.to) || !ReadSeconds(s, "duration", step.duration)) {
        *error = where + "a drag needs \"to\": [x, y] and may have \"duration\" in seconds";
        return std::nullopt;
      }
    } else if (step.kind == "circleObject") {
      // Set before the read, because a missing "duration" would otherwise leave the 0.2 s meant
      // for drags.
      step.duration = 1.0;
      if (s.contains("to") || !ReadSeconds(s, "duration", step.duration) || step.duration <= 0.0) {
        *error = where + "a circleObject may have \"duration\" in seconds above 0, and no \"to\"";
        return std::nullopt;
      }
      if (s.contains("radius")) {
        const auto& v = s["radius"];
        // A negated range test, so a value that compares false with everything is refused too.
        if (!v.is_number() || !(v.get<double>() >= 1.0 && v.get<double>() <= 10000.0)) {
          *error = where + "\"radius\" must be pixels from 1 to 10000";
          return std::nullopt;
        }
        step.radius = v.get<float>();
      }
      if (s.contains("turns")) {
        const auto& v = s["turns"];
        if (!v.is_number() || !std::isfinite(v.get<double>()) || v.get<double>() == 0.0 || std::abs(v.get<double>()) > 1000.0) {
          *error = where + "\"turns\" must be a number of turns other than 0, at most 1000 either way";
          return std::nullopt;
        }
        step.turns = v.get<float>();
      }
    } else if (s.contains("to") || s.contains("duration")) {
      *error = where + "\"to\" belongs to a drag, \"duration\" to a drag or a circleObject";
      return std::nullopt;
    }
    // A field that does not fit the action is an error, so a misplaced setting does not go
    // unnoticed.
    if (step.kind != "circleObject" && (s.contains("radius") || s.contains("turns"))) {
      *error = where + "\"radius\" and \"turns\" belong to a circleObject";
      return std::nullopt;
    }
    if (s.contains("index")) {
      const auto& v = s["index"];
      // Whole numbers only, so 1.0 is refused. The range is checked as long long before the value
      // is narrowed to int.
      if ((step.kind != "tapObject" && step.kind != "circleObject") || !v.is_number_integer() || v.get<long long>() < 0 ||
          v.get<long long>() > 100000) {
        *error = where + "\"index\" belongs to a tapObject or a circleObject and is a whole number from 0";
        return std::nullopt;
      }
      step.index = static_cast<int>(v.get<long long>());
    }
    steps.push_back(step);
  }
  return steps;
}

// Reads and parses in one go. Only parse errors get the path put in front.
std::optional<std::vector<Step>> DesktopScript::Load(const std::string& path, std::string* error) {
  std::string text;
  if (!engine::ReadTextFile(path, text, error)) {
    // The error already names the file.
    return std::nullopt;
  }
  auto steps = Parse(text, error);
  if (!steps) *error = path + ": " + *error;
  return steps;
}

void DesktopScript::Run(std::vector<Step> steps, ActionLocator locator, ScreenshotTaker screenshots,
                        ObjectLocator objects) {
  // Removes the hook and sink of a script still running; otherwise two hooks would work through
  // the same Runner.
  Stop();
  Runner& r = R();
  r.steps = std::move(steps);
  r.locator = std::move(locator);
  r.objects = std::move(objects);
  r.screenshots = std::move(screenshots);
  // The first step's text is armed before the sink exists, so lines logged between this call and
  // the first frame already count.
  W().Await(r.steps.empty() ? std::string() : r.steps.front().after);
  // Only the first matching line counts, so "wait" runs from it and repeats do not extend it.
  // Nothing in here may log: the sink would be entered again with the mutex held.
  r.sink = engine::Log::AddSink([](const engine::LogLine& line) {
    AfterWatch& w = W();
    std::lock_guard lock(w.mutex);
    if (w.seen || w.text.empty() || line.text.find(w.text) == std::string::npos) return;
    w.seen = true;
    w.seenAt = engine::Time::timeAsDouble();
  });
  r.hook = engine::Engine::AddHook(engine::FramePhase::Input, OnFrame);
}

void DesktopScript::SetScreenshotTaker(ScreenshotTaker screenshots) { R().screenshots = std::move(screenshots); }

// Also waits for the last release and the remaining drag moves, not just for the last step to
// fire. Without a script it is true.
bool DesktopScript::Finished() {
  const Runner& r = R();
  return r.next >= r.steps.size() && !r.pendingRelease && r.timedPointer.empty();
}

// Can be called repeatedly or without a script, since the reset sets both ids back to 0. Pending
// releases and moves are dropped with the Runner, not sent.
void DesktopScript::Stop() {
  Runner& r = R();
  if (r.hook) engine::Engine::RemoveHook(r.hook);
  if (r.sink) engine::Log::RemoveSink(r.sink);
  r = Runner{};
  W().Await({});
}
