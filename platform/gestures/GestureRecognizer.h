#pragma once
// Base of the touch gesture recognisers (TapGesture, PressGesture, ReleaseGesture, PanGesture). A
// recogniser follows touches that begin on a collider of its object (or of a child without recognisers
// of its own) and reports every change of its state through StateChanged, the state already set. A
// gesture that ends (Ended, Cancelled or Failed) goes back to Possible at once, which is reported too.
// Disabling a recogniser while its gesture runs cancels it, and so does the application pausing (the
// touch is lost: a gesture that began reports Cancelled, one still waiting stops following the touch
// without a report). GestureInput feeds the touches.

#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/Object.h"
#include "engine/TypeRegistry.h"

#include <glm/glm.hpp>

namespace physics {
class Collider;
}

namespace gestures {

enum class GestureState { Possible = 0, Began = 1, Changed = 2, Ended = 3, Cancelled = 4, Failed = 5 };
inline constexpr GestureState Recognized = GestureState::Ended;

const char* ToString(GestureState state);

class GestureRecognizer : public engine::Component {
 public:
  GestureState state() const { return state_; }
  GestureState previousState() const { return previousState_; }
  // Screen pixels, origin bottom-left: where the touch is, where it was at the previous report of this
  // gesture, and where it began.
  glm::vec2 screenPosition() const { return position_; }
  glm::vec2 previousScreenPosition() const { return previousReported_; }
  glm::vec2 startScreenPosition() const { return start_; }
  // Where the touch met the collider when it began, in the world, and that collider.
  glm::vec3 hitPoint() const { return hitPoint_; }
  physics::Collider* hitCollider() const;
  // Whether the recogniser follows a touch now.
  bool tracking() const { return tracking_; }

  engine::Event<GestureRecognizer&> StateChanged;

 protected:
  virtual void TouchBegan() {}
  virtual void TouchMoved() {}
  virtual void TouchEnded() {}
  // Every frame while the touch is held, with the seconds since it began.
  virtual void TouchHeld(float /*seconds*/) {}
  // Sets and reports the state (a state equal to the current one only with again); an ending state stops
  // following the touch and returns to Possible.
  void SetState(GestureState state, bool again = false);
  void OnDisable() override;
  void OnApplicationPause(bool paused) override;

 private:
  friend struct GestureFeed;
  void Begin(glm::vec2 position, const glm::vec3& hitPoint, physics::Collider* collider);
  // Stops following the touch; a gesture that began is cancelled.
  void Cancel();
  GestureState state_ = GestureState::Possible;
  GestureState previousState_ = GestureState::Possible;
  glm::vec2 position_{0.0f}, previousReported_{0.0f}, reported_{0.0f}, start_{0.0f};
  glm::vec3 hitPoint_{0.0f};
  engine::Ref<engine::Component> collider_;
  bool tracking_ = false;
};

}  // namespace gestures
