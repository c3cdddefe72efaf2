#pragma once
// Keys pressed in this frame. The desktop run feeds terminal or window keys; tests press keys by hand.

#include <set>
#include <vector>

namespace engine {

enum class KeyCode { Escape, Space, Return };

class Input {
 public:
  static bool GetKeyDown(KeyCode key) { return down_.count(key) > 0; }
  // Queued keys take effect at the next frame's input step.
  static void PressKey(KeyCode key) { queued_.push_back(key); }
  static void BeginFrame() {
    down_.clear();
    for (KeyCode k : queued_) down_.insert(k);
    queued_.clear();
  }
  static void Reset() {
    down_.clear();
    queued_.clear();
  }

 private:
  static inline std::set<KeyCode> down_;
  static inline std::vector<KeyCode> queued_;
};

}  // namespace engine
