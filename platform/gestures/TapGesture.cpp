/*
 * Fails a tap as soon as the touch strays or is held too long, and otherwise settles it at the
 * lift with one last distance check.
 */
#include "gestures/TapGesture.h"

#include "engine/FieldCodec.h"
#include "gestures/GestureInput.h"

namespace gestures {

bool TapGesture::MovedTooFar() const {
  const float limit = slop > 0.0f ? slop : GestureInput::TouchSlop();
  return glm::distance(screenPosition(), startScreenPosition()) > limit;
}

void TapGesture::TouchMoved() {
  if (MovedTooFar()) Fail();
}

void TapGesture::TouchEnded() { SetState(MovedTooFar() ? GestureState::Failed : GestureState::Ended); }

void TapGesture::TouchHeld(float seconds) {
  // With the default of 0.75, a hold of exactly 0.75 seconds still passes.
  if (seconds > maxDuration) Fail();
}

void TapGesture::Reflect(engine::TypeBuilder<TapGesture>& t) {
  t.Field("maxDuration", &TapGesture::maxDuration).Field("slop", &TapGesture::slop);
}

}  // namespace gestures
