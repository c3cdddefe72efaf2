/*
 * Keeps the state machine shared by the touch gestures. Begin starts following a touch, SetState
 * records and reports each change, and Cancel ends a running gesture. StateChanged listeners run
 * inside SetState, so the code after a report must check that the object still exists.
 */
#include "gestures/GestureRecognizer.h"

#include "physics/Collider.h"

namespace gestures {

const char* ToString(GestureState state) {
  switch (state) {
    case GestureState::Possible: return "Possible";
    case GestureState::Began: return "Began";
    case GestureState::Changed: return "Changed";
    case GestureState::Ended: return "Ended";
    case GestureState::Cancelled: return "Cancelled";
    case GestureState::Failed: return "Failed";
  }
  return "?";
}

physics::Collider* GestureRecognizer::hitCollider() const {
  return static_cast<physics::Collider*>(collider_.Get());
}

void GestureRecognizer::Begin(glm::vec2 position, const glm::vec3& hitPoint, physics::Collider* collider) {
  tracking_ = true;
  position_ = start_ = reported_ = previousReported_ = position;
  hitPoint_ = hitPoint;
  collider_ = engine::Ref<engine::Component>(collider);
}

void GestureRecognizer::SetState(GestureState state, bool again) {
  if (state == state_ && !again) return;
  // Tested after the listeners have run, because no member may be touched once one of them has
  // destroyed this object.
  const engine::Ref<engine::Component> self(this);
  previousState_ = state_;
  state_ = state;
  // Keeps the last two reported positions: a touch that begins at x = 100 and is first reported at
  // 130 gives 100 and 130, a step of 30.
  previousReported_ = reported_;
  reported_ = position_;
  const bool ending = state == GestureState::Ended || state == GestureState::Cancelled || state == GestureState::Failed;
  // Cleared before the report, so a listener of an ending state already sees tracking() as false.
  if (ending) tracking_ = false;
  StateChanged.Invoke(*this);
  // A listener may have destroyed the recogniser, or started a new gesture state.
  if (!self || !ending || state_ != state) return;
  previousState_ = state_;
  state_ = GestureState::Possible;
  StateChanged.Invoke(*this);
}

void GestureRecognizer::Cancel() {
  const engine::Ref<engine::Component> self(this);
  if (state_ == GestureState::Began || state_ == GestureState::Changed) {
    SetState(GestureState::Cancelled);
  }
  if (self) tracking_ = false;  // a listener may have destroyed it
}

void GestureRecognizer::OnDisable() { Cancel(); }

void GestureRecognizer::OnApplicationPause(bool paused) {
  if (paused) Cancel();
}

}  // namespace gestures
