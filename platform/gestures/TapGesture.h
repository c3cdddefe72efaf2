#pragma once
// A tap: a touch that begins on the object and lifts again within maxDuration seconds without moving
// further than the touch slop. Moving further, holding longer or a pan of the same object beginning
// fails it (Failed); a recognised tap is Ended.

#include "gestures/GestureRecognizer.h"

namespace gestures {

class TapGesture : public GestureRecognizer {
 public:
  float maxDuration = 0.75f;  // seconds; a longer hold is a long press, not a tap
  float slop = 0.0f;          // pixels; 0: GestureInput::TouchSlop()
  static void Reflect(engine::TypeBuilder<TapGesture>& t);

 protected:
  void TouchMoved() override;
  void TouchEnded() override;
  void TouchHeld(float seconds) override;

 private:
  friend struct GestureFeed;
  bool MovedTooFar() const;
  void Fail() { SetState(GestureState::Failed); }
};

}  // namespace gestures
