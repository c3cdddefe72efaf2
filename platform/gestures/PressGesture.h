#pragma once
// A press: recognised (Ended) as soon as a touch comes down on the object.

#include "gestures/GestureRecognizer.h"

namespace gestures {

class PressGesture : public GestureRecognizer {
 public:
  static void Reflect(engine::TypeBuilder<PressGesture>& t);

 protected:
  void TouchBegan() override { SetState(GestureState::Ended); }
};

}  // namespace gestures
