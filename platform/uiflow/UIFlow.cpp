#include "uiflow/UIFlow.h"

#include "engine/Log.h"
#include "engine/SceneObject.h"
#include "ui/UIWidgets.h"

#include <algorithm>
#include <string>

namespace uiflow {

void UIFlow::PostEvent(const std::string& name, engine::SceneObject* sender) {
  // Listeners that answer an event by posting events may end up posting the first again; past this
  // depth that is a cycle, and it is broken here rather than by the stack running out.
  if (depth_ >= kMaxNesting) {
    if (!cycleReported_) engine::Log::Error("UIFlow: event '" + name + "' posted " + std::to_string(kMaxNesting) +
                                            " deep inside other events' delivery; a cycle of events is broken here");
    cycleReported_ = true;
    return;
  }
  struct Depth {
    Depth() { ++depth_; }
    ~Depth() {
      if (--depth_ == 0) cycleReported_ = false;
    }
  } depth;
  history_.push_back(name);
  // Index loop over a snapshot of ids: listeners added while delivering wait for the next event.
  std::vector<int> ids;
  ids.reserve(listeners_.size());
  for (const auto& l : listeners_) ids.push_back(l.id);
  for (int id : ids) {
    auto it = std::find_if(listeners_.begin(), listeners_.end(), [id](const Entry& e) { return e.id == id; });
    if (it == listeners_.end() || !it->alive) continue;
    Listener fn = it->fn;  // the listener may remove itself while it runs
    fn(name, sender);
  }
}

int UIFlow::AddListener(Listener listener) {
  const int id = nextId_++;
  listeners_.push_back(Entry{id, std::move(listener), true});
  return id;
}

void UIFlow::RemoveListener(int id) {
  listeners_.erase(std::remove_if(listeners_.begin(), listeners_.end(), [id](const Entry& e) { return e.id == id; }),
                   listeners_.end());
}

bool UIFlow::PressWidget(const std::string& objectName) {
  engine::SceneObject* object = engine::SceneObject::Find(objectName);
  if (!object) return false;
  if (auto* button = object->GetComponent<engine::Button>()) return button->Press();
  if (auto* toggle = object->GetComponent<engine::Toggle>()) return toggle->Press();
  return false;
}

void UIFlow::Reset() {
  listeners_.clear();
  history_.clear();
  depth_ = 0;
  cycleReported_ = false;
  autoAccept_ = false;
  autoAcceptDelay_ = 0.5f;
}

}  // namespace uiflow
