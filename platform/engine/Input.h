#pragma once
// Keys pressed and pointer events of this frame. The desktop run feeds terminal or window keys, the window's
// mouse and scripted taps; tests queue them by hand. Queued input takes effect at the next frame's input step.
// Screen positions are pixels with the origin at the bottom-left corner and y up, like the engine's screen space.

#include <glm/vec2.hpp>

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace engine {

enum class KeyCode { Escape, Space, Return, F1, F12, Alpha0, Alpha1, Alpha2, Alpha3, Alpha4, Alpha5, Alpha6, Alpha7, Alpha8, Alpha9 };

enum class PointerPhase { Down, Move, Up };

struct PointerEvent {
  PointerPhase phase = PointerPhase::Down;
  glm::vec2 position{0.0f};
};

class Input {
 public:
  static bool GetKeyDown(KeyCode key) { return down_.count(key) > 0; }
  // A key by the name scene data gives it: "0" … "9", "space", "return", "escape"; none for others.
  static std::optional<KeyCode> KeyNamed(const std::string& name) {
    if (name.size() == 1 && name[0] >= '0' && name[0] <= '9') {
      return static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha0) + (name[0] - '0'));
    }
    if (name == "space") return KeyCode::Space;
    if (name == "return") return KeyCode::Return;
    if (name == "escape") return KeyCode::Escape;
    return std::nullopt;
  }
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
