#pragma once
// A release: recognised (Ended) when a touch that came down on the object lifts, wherever it is then.

#include "gestures/GestureRecognizer.h"

namespace gestures {

class ReleaseGesture : public GestureRecognizer {
 public:
  static void Reflect(engine::TypeBuilder<ReleaseGesture>& t);

 protected:
  void TouchEnded() override { SetState(GestureState::Ended); }
};

}  // namespace gestures
