#pragma once
// The UI framework's event channel: named UI events, posted by name with an optional sending object,
// delivered synchronously to every listener (the flow itself and the app's UI controller).

#include "engine/Object.h"

#include <functional>
#include <string>
#include <vector>

namespace engine {
class SceneObject;
}

namespace uiflow {

class UIFlow {
 public:
  using Listener = std::function<void(const std::string& name, engine::SceneObject* sender)>;

  static void PostEvent(const std::string& name, engine::SceneObject* sender = nullptr);
  static int AddListener(Listener listener);
  static void RemoveListener(int id);

  // Every event posted, in order; tests and the desktop log read it.
  static const std::vector<std::string>& History() { return history_; }
  static void ClearHistory() { history_.clear(); }

  // Presses a button or toggle on the active object of that name; false when there is none.
  static bool PressWidget(const std::string& objectName);

  // The desktop run can press a shown dialog's button by itself after a short moment.
  static void SetAutoAcceptDialogs(bool on, float delaySeconds = 0.5f) {
    autoAccept_ = on;
    autoAcceptDelay_ = delaySeconds;
  }
  static bool autoAcceptDialogs() { return autoAccept_; }
  static float autoAcceptDelay() { return autoAcceptDelay_; }

  static void Reset();

  // Deepest nesting of events posted from inside another event's delivery.
  static constexpr int kMaxNesting = 32;

 private:
  struct Entry {
    int id;
    Listener fn;
    bool alive;
  };
  static inline std::vector<Entry> listeners_;
  static inline std::vector<std::string> history_;
  static inline int nextId_ = 1;
  static inline int depth_ = 0;
  static inline bool cycleReported_ = false;
  static inline bool autoAccept_ = false;
  static inline float autoAcceptDelay_ = 0.5f;
};

}  // namespace uiflow
