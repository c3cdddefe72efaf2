/*
 * Drives UI views from a JSON file that describes views, events and widgets. Awake loads the file
 * and subscribes to UIFlow; a matching event or a widget's action hands its step list to Run. Run
 * applies immediate steps through Apply and queues delayed ones in pending_, which Update empties
 * as they fall due before it looks after open dialogs. Handlers may destroy the flow in the middle
 * of this, so the loops hold a handle to it and stop when it goes null.
 */
#include "uiflow/FlowController.h"

#include "engine/Application.h"
#include "engine/FieldCodec.h"
#include "engine/FileUtil.h"
#include "engine/Log.h"
#include "engine/Time.h"
#include "ui/UIWidgets.h"
#include "uiflow/UIFlow.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <utility>

namespace uiflow {
namespace {

// A key's text, or empty when it is missing or not text (json::value would throw on the latter).
std::string TextOf(const nlohmann::json& object, const char* key) {
  auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// A chain of events whose steps send the next one at once and lead back to the first, written
// "'A' -> 'B' -> 'A'"; empty when there is none. Delayed sends break a chain: they run in later frames.
std::string FindUndelayedCycle(const std::map<std::string, std::vector<FlowController::Step>>& events) {
  enum class Mark { Unseen, OnPath, Done };
  std::map<std::string, Mark> marks;
  std::vector<std::string> path;
  std::string found;
  // Depth-first search in which path holds the chain being followed. If A sends B and B sends A,
  // the path is A, B when A turns up again still marked OnPath, and the text runs from its first
  // place in the path: 'A' -> 'B' -> 'A'. A name marked Done was explored without finding a cycle
  // and is not searched again.
  std::function<bool(const std::string&)> visit = [&](const std::string& name) {
    auto it = events.find(name);
    if (it == events.end()) return false;  // an event the flow does not handle ends the chain
    Mark& mark = marks[name];
    if (mark == Mark::Done) return false;
    if (mark == Mark::OnPath) {
      auto from = std::find(path.begin(), path.end(), name);
      for (auto p = from; p != path.end(); ++p) found += "'" + *p + "' -> ";
      found += "'" + name + "'";
      return true;
    }
    mark = Mark::OnPath;
    path.push_back(name);
    for (const auto& step : it->second) {
      // Uses the same test as Run, so a delay of zero or below counts as immediate in both places.
      if (step.kind == FlowController::Step::Send && !(step.after > 0.0f) && visit(step.target)) return true;
    }
    path.pop_back();
    marks[name] = Mark::Done;
    return false;
  };
  for (const auto& [name, steps] : events) {
    if (visit(name)) return found;
  }
  return {};
}

}  // namespace

void FlowController::Reflect(engine::TypeBuilder<FlowController>& t) { t.Field("flowFile", &FlowController::flowFile); }

void FlowController::Awake() {
  if (!Load()) return;
  // The callback captures this, so OnDestroy has to remove it. A flow that failed to load never
  // subscribes, and events without an entry in events_ are ignored.
  listenerId_ = UIFlow::AddListener([this](const std::string& name, engine::SceneObject*) {
    auto it = events_.find(name);
    if (it != events_.end()) Run(it->second);
  });
}

void FlowController::OnDestroy() {
  if (listenerId_) UIFlow::RemoveListener(listenerId_);
  listenerId_ = 0;
  // The widgets may outlive the flow; their listeners point at it.
  for (auto& ref : listenedWidgets_) {
    // The owner and the key "flow" must match those given to AddListener in Load.
    if (auto* button = dynamic_cast<engine::Button*>(ref.Get())) button->onClick.RemoveListener(this, "flow");
    if (auto* toggle = dynamic_cast<engine::Toggle*>(ref.Get())) toggle->onValueChanged.RemoveListener(this, "flow");
  }
  listenedWidgets_.clear();
  pending_.clear();
}

engine::SceneObject* FlowController::FindView(const std::string& name) const {
  auto it = views_.find(name);
  return it == views_.end() ? nullptr : it->second.object.Get();
}

// The order of the sections matters: views come first because show and hide steps are checked
// against them, then events, then the cycle check, and widgets last. A missing section is allowed.
bool FlowController::Load() {
  const std::string path = (std::filesystem::path(engine::Application::streamingAssetsPath()) / flowFile).string();
  std::string text, error;
  if (!engine::ReadTextFile(path, text, &error)) {
    engine::Log::Error("FlowController::Load(): " + error);
    return false;
  }
  // The last argument turns exceptions off; a syntax error gives a discarded value, which is
  // tested below.
  auto data = nlohmann::json::parse(text, nullptr, false);
  // Logs the reason, empties the tables so that no half-read flow is left in them, and returns
  // false so callers can return its result directly.
  auto fail = [&](const std::string& what) {
    engine::Log::Error("FlowController::Load(): " + path + ": " + what);
    views_.clear();
    events_.clear();
    widgets_.clear();
    return false;
  };
  if (data.is_discarded() || !data.is_object()) return fail("invalid JSON");
  if (data.contains("views")) {
    if (!data["views"].is_array()) return fail("\"views\" must be an array");
    for (const auto& v : data["views"]) {
      if (!v.is_object() || !v.contains("name") || !v["name"].is_string()) return fail("a view needs a \"name\"");
      const std::string name = v["name"].get<std::string>();
      engine::SceneObject* object = gameObject().FindChild(name);
      if (!object) return fail("view '" + name + "' is not below '" + gameObject().name() + "'");
      if (v.contains("dialogButton") && !v["dialogButton"].is_string()) {
        return fail("view '" + name + "': \"dialogButton\" must be a name");
      }
      View view{engine::Ref<engine::SceneObject>(object), TextOf(v, "dialogButton")};
      if (v.contains("visible")) {
        if (!v["visible"].is_boolean()) return fail("view '" + name + "': \"visible\" must be a boolean");
        object->SetActive(v["visible"].get<bool>());
      }
      views_[name] = view;
    }
  }
  // Appends the checked steps to out. When a step holds several of the action keys, the first in
  // the order show, hide, send, call wins.
  auto readSteps = [&](const nlohmann::json& list, const std::string& owner, std::vector<Step>& out) {
    if (!list.is_array()) return fail("'" + owner + "' must list steps");
    for (const auto& s : list) {
      Step step{};
      if (!s.is_object()) return fail("'" + owner + "': a step must be an object");
      if (s.contains("show")) step.kind = Step::Show, step.target = TextOf(s, "show");
      else if (s.contains("hide")) step.kind = Step::Hide, step.target = TextOf(s, "hide");
      else if (s.contains("send")) step.kind = Step::Send, step.target = TextOf(s, "send");
      else if (s.contains("call")) step.kind = Step::Call, step.target = TextOf(s, "call");
      else return fail("'" + owner + "': a step needs \"show\", \"hide\", \"send\" or \"call\"");
      if (step.kind == Step::Call) {
        step.on = TextOf(s, "on");
        if (step.on.empty() || !gameObject().FindChild(step.on)) return fail("'" + owner + "': \"call\" needs an object \"on\" below the flow");
        if (s.contains("arg")) {
          // The two integer forms are checked apart because an unsigned number may exceed int64_t.
          // With a 32-bit int, 3000000000 is a whole number but is refused, as get<int> would not
          // keep its value.
          if (!s["arg"].is_number_integer() ||
              !(s["arg"].is_number_unsigned() ? std::in_range<int>(s["arg"].get<uint64_t>())
                                              : std::in_range<int>(s["arg"].get<int64_t>()))) {
            return fail("'" + owner + "': \"arg\" must be a whole number");
          }
          step.hasArg = true;
          step.arg = s["arg"].get<int>();
        }
      }
      if (step.target.empty()) return fail("'" + owner + "': a step names nothing");
      if ((step.kind == Step::Show || step.kind == Step::Hide) && !views_.count(step.target)) return fail("'" + owner + "': unknown view '" + step.target + "'");
      if (s.contains("after")) {
        // Converting a number beyond a float's range is undefined, so it is refused like text.
        if (!s["after"].is_number() || !(std::abs(s["after"].get<double>()) <= std::numeric_limits<float>::max())) {
          return fail("'" + owner + "': \"after\" must be seconds");
        }
        step.after = static_cast<float>(s["after"].get<double>());
      }
      out.push_back(step);
    }
    return true;
  };
  if (data.contains("events")) {
    if (!data["events"].is_object()) return fail("\"events\" must be an object");
    for (auto it = data["events"].begin(); it != data["events"].end(); ++it) {
      if (!readSteps(it.value(), it.key(), events_[it.key()])) return false;
    }
  }
  if (const std::string cycle = FindUndelayedCycle(events_); !cycle.empty()) {
    return fail("events send each other without a delay, which would never end: " + cycle);
  }
  if (data.contains("widgets")) {
    if (!data["widgets"].is_object()) return fail("\"widgets\" must be an object");
    for (auto it = data["widgets"].begin(); it != data["widgets"].end(); ++it) {
      const std::string name = it.key();
      if (!readSteps(it.value(), name, widgets_[name])) return false;
      engine::SceneObject* object = gameObject().FindChild(name);
      if (!object) return fail("widget '" + name + "' is not below '" + gameObject().name() + "'");
      if (auto* button = object->GetComponent<engine::Button>()) {
        // The listener captures the widget's name and looks its steps up when it fires. An object
        // with both a button and a toggle is wired through the button.
        button->onClick.AddListener(this, "flow", [this, name] { Run(widgets_[name]); });
        listenedWidgets_.emplace_back(button);
      } else if (auto* toggle = object->GetComponent<engine::Toggle>()) {
        toggle->onValueChanged.AddListener(this, "flow", [this, name](bool on) {
          // Turning off runs nothing, so switching from one toggle of a group to another runs the
          // steps of the new one alone.
          if (on) Run(widgets_[name]);
        });
        listenedWidgets_.emplace_back(toggle);
      } else {
        return fail("widget '" + name + "' has no button or toggle");
      }
    }
  }
  loaded_ = true;
  return true;
}

void FlowController::Run(const std::vector<Step>& steps) {
  // A step's hooks may destroy the flow (and the steps with it); stop there.
  const engine::Ref<FlowController> self(this);
  for (const auto& step : steps) {
    if (step.after > 0.0f) {
      // A delayed step does not hold up those after it: in a list of "show A after 1" and "hide
      // B", B is hidden first. The step is copied, and at time 12.0 a delay of 0.5 makes it due at
      // 12.5.
      pending_.push_back(Pending{step, engine::Time::timeAsDouble() + step.after});
    } else {
      Apply(step);
      if (!self) return;
    }
  }
}

void FlowController::Apply(const Step& step) {
  if (step.kind == Step::Send) {
    UIFlow::PostEvent(step.target, &gameObject());
    return;
  }
  if (step.kind == Step::Call) {
    engine::SceneObject* object = gameObject().FindChild(step.on);
    // The object was there at load time but may have gone since; the call is then dropped quietly.
    if (!object) return;
    bool called = false;
    // Handles: an operation may add or destroy components of the object.
    std::vector<engine::Ref<engine::Component>> targets;
    for (const auto& c : object->components()) targets.emplace_back(c.get());
    for (auto& ref : targets) {
      engine::Component* c = ref.Get();
      if (!c) continue;
      // The |= evaluates the call for each component still alive, so an operation that several of
      // them offer runs on all of those. The error below appears when none accepted it.
      called |= step.hasArg ? c->CallOperation(step.target, step.arg) : c->CallOperation(step.target);
    }
    if (!called) engine::Log::Error("FlowController: no operation '" + step.target + "' on '" + step.on + "'");
    return;
  }
  if (engine::SceneObject* view = FindView(step.target)) view->SetActive(step.kind == Step::Show);
}

void FlowController::Update() {
  const double now = engine::Time::timeAsDouble();
  // Steps that fall due may schedule more; those wait for a later frame.
  std::vector<Pending> due;
  // Due steps are moved out before any is applied, because applying one can add to pending_ and
  // invalidate the iterator. They run in the order they were queued, not by due time: entries due
  // at 5.0 and 4.9 that are both ripe at 5.1 keep their queue order.
  for (auto it = pending_.begin(); it != pending_.end();) {
    if (it->due <= now) {
      due.push_back(*it);
      it = pending_.erase(it);
    } else {
      ++it;
    }
  }
  const engine::Ref<FlowController> self(this);
  for (const auto& p : due) {
    Apply(p.step);
    if (!self) return;
  }
  WatchDialogs();
}

// Presses a dialog's button once the dialog has been open for the auto-accept delay.
// dialogShownAt_ holds when it was first seen open or last dealt with; hiding the dialog or
// switching the option off drops the entry, so the wait starts afresh.
void FlowController::WatchDialogs() {
  if (!UIFlow::autoAcceptDialogs()) {
    dialogShownAt_.clear();
    return;
  }
  const double now = engine::Time::timeAsDouble();
  for (const auto& [name, view] : views_) {
    if (view.dialogButton.empty()) continue;
    engine::SceneObject* object = view.object.Get();
    if (!object || !object->activeInHierarchy()) {
      dialogShownAt_.erase(name);
      continue;
    }
    auto [it, fresh] = dialogShownAt_.emplace(name, now);
    // With a delay of 2, a dialog first seen at 10.0 is left alone until the first frame at 12.0
    // or later.
    if (fresh || now - it->second < UIFlow::autoAcceptDelay()) continue;
    engine::SceneObject* button = object->FindChild(view.dialogButton);
    // A dialog without a visible button (the iOS no-permission dialog) stays.
    if (button && button->activeInHierarchy()) {
      engine::Log::Info("Auto-accepting dialog '" + name + "'");
      const engine::Ref<FlowController> self(this);
      const std::string dialog = name;
      if (auto* b = button->GetComponent<engine::Button>()) b->Press();
      if (!self) return;
      // Written by key and not through the iterator, which was taken before the handlers ran.
      dialogShownAt_[dialog] = now;  // once per delay at most, even if the press left it open
      continue;
    }
    // The button is absent or hidden, so the wait restarts and the dialog is looked at again one
    // delay later.
    it->second = now;
  }
}

}  // namespace uiflow
