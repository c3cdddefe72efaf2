#pragma once
// A pan (drag): a touch that begins on the object and moves further than the threshold is Began, every
// further move Changed, and the lift Ended; a touch that lifts before moving that far fails the pan.
// The previous and current screen positions of each report give the drag's step.

#include "gestures/GestureRecognizer.h"

namespace gestures {

class PanGesture : public GestureRecognizer {
 public:
  float threshold = 0.0f;  // pixels; 0: GestureInput::TouchSlop()
  static void Reflect(engine::TypeBuilder<PanGesture>& t);

 protected:
  void TouchMoved() override;
  void TouchEnded() override;
};

}  // namespace gestures
