/*
 * Decides when a tap or a pan succeeds or fails, from the distance between the touch's current and
 * starting positions. The touch callbacks compare it with a limit in pixels and hand the outcome
 * to SetState, which reports it.
 */
#include "engine/FieldCodec.h"
#include "gestures/GestureInput.h"
#include "gestures/PanGesture.h"
#include "gestures/PressGesture.h"
#include "gestures/ReleaseGesture.h"
#include "gestures/TapGesture.h"

#include <glm/glm.hpp>

// The four recognisers' rules; each is a few lines.
namespace gestures {

bool TapGesture::MovedTooFar() const {
  // A slop of zero or less falls back to the shared one. The test is strict: with slop 12, a move
  // of exactly 12 pixels is still a tap.
  const float limit = slop > 0.0f ? slop : GestureInput::TouchSlop();
  return glm::distance(screenPosition(), startScreenPosition()) > limit;
}
void TapGesture::TouchMoved() {
  if (MovedTooFar()) Fail();
}
void TapGesture::TouchEnded() { SetState(MovedTooFar() ? GestureState::Failed : GestureState::Ended); }
void TapGesture::TouchHeld(float seconds) {
  if (seconds > maxDuration) Fail();
}
void TapGesture::Reflect(engine::TypeBuilder<TapGesture>& t) {
  t.Field("maxDuration", &TapGesture::maxDuration).Field("slop", &TapGesture::slop);
}

void PressGesture::Reflect(engine::TypeBuilder<PressGesture>&) {}
void ReleaseGesture::Reflect(engine::TypeBuilder<ReleaseGesture>&) {}

void PanGesture::TouchMoved() {
  if (state() == GestureState::Possible) {
    const float limit = threshold > 0.0f ? threshold : GestureInput::TouchSlop();
    if (glm::distance(screenPosition(), startScreenPosition()) > limit) SetState(GestureState::Began);
  } else {
    SetState(GestureState::Changed, true);  // each move is reported, also while the state stays Changed
  }
}
void PanGesture::TouchEnded() {
  // Still Possible at the lift means that no move passed the threshold, so there is no drag to
  // end.
  SetState(state() == GestureState::Possible ? GestureState::Failed : GestureState::Ended);
}
void PanGesture::Reflect(engine::TypeBuilder<PanGesture>& t) { t.Field("threshold", &PanGesture::threshold); }

}  // namespace gestures
