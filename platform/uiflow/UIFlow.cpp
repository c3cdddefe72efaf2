#include "uiflow/UIFlow.h"

#include "engine/SceneObject.h"
#include "ui/UIWidgets.h"

#include <algorithm>

namespace uiflow {

void UIFlow::PostEvent(const std::string& name, engine::SceneObject* sender) {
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
  autoAccept_ = false;
  autoAcceptDelay_ = 0.5f;
}

}  // namespace uiflow
