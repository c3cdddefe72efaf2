#pragma once
// Keys pressed and pointer events of this frame. The desktop run feeds terminal or window keys, the window's
// mouse and scripted taps; tests queue them by hand. Queued input takes effect at the next frame's input step.
// Screen positions are pixels with the origin at the bottom-left corner and y up, like the engine's screen space.

#include <glm/vec2.hpp>

#include <set>
#include <vector>

namespace engine {

enum class KeyCode { Escape, Space, Return, F1, F12 };

enum class PointerPhase { Down, Move, Up };

struct PointerEvent {
  PointerPhase phase = PointerPhase::Down;
  glm::vec2 position{0.0f};
};

class Input {
 public:
  static bool GetKeyDown(KeyCode key) { return down_.count(key) > 0; }
  static void PressKey(KeyCode key) { queued_.push_back(key); }

  static void QueuePointer(PointerPhase phase, glm::vec2 position) { queuedPointer_.push_back({phase, position}); }
  // This frame's pointer events, in the order they happened.
  static const std::vector<PointerEvent>& PointerEvents() { return pointer_; }
  static bool GetMouseButtonDown() { return HasPhase(PointerPhase::Down); }
  static bool GetMouseButtonUp() { return HasPhase(PointerPhase::Up); }
  static bool GetMouseButton() { return pointerHeld_; }
  static glm::vec2 mousePosition() { return pointerPosition_; }

  static void BeginFrame() {
    down_.clear();
    for (KeyCode k : queued_) down_.insert(k);
    queued_.clear();
    pointer_.swap(queuedPointer_);
    queuedPointer_.clear();
    for (const PointerEvent& e : pointer_) {
      pointerPosition_ = e.position;
      if (e.phase == PointerPhase::Down) pointerHeld_ = true;
      if (e.phase == PointerPhase::Up) pointerHeld_ = false;
    }
  }
  static void Reset() {
    down_.clear();
    queued_.clear();
    pointer_.clear();
    queuedPointer_.clear();
    pointerHeld_ = false;
    pointerPosition_ = glm::vec2(0.0f);
  }

 private:
  static bool HasPhase(PointerPhase phase) {
    for (const PointerEvent& e : pointer_) {
      if (e.phase == phase) return true;
    }
    return false;
  }
  static inline std::set<KeyCode> down_;
  static inline std::vector<KeyCode> queued_;
  static inline std::vector<PointerEvent> pointer_;
  static inline std::vector<PointerEvent> queuedPointer_;
  static inline bool pointerHeld_ = false;
  static inline glm::vec2 pointerPosition_{0.0f};
};

}  // namespace engine
