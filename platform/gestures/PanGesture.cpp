/*
 * Uses the recogniser's state as the drag's only memory: while it is Possible, moves are measured
 * against the limit, and afterwards they are reported without any distance test.
 */
#include "gestures/PanGesture.h"

#include "engine/FieldCodec.h"
#include "gestures/GestureInput.h"

namespace gestures {

void PanGesture::TouchMoved() {
  if (state() == GestureState::Possible) {
    const float limit = threshold > 0.0f ? threshold : GestureInput::TouchSlop();
    // Measured from where the touch began, so many small moves add up.
    if (glm::distance(screenPosition(), startScreenPosition()) > limit) SetState(GestureState::Began);
  } else {
    SetState(GestureState::Changed, true);  // each move is reported, also while the state stays Changed
  }
}

void PanGesture::TouchEnded() { SetState(state() == GestureState::Possible ? GestureState::Failed : GestureState::Ended); }

void PanGesture::Reflect(engine::TypeBuilder<PanGesture>& t) { t.Field("threshold", &PanGesture::threshold); }

}  // namespace gestures
