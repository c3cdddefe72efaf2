#pragma once
// Fires when the release (touch up) recogniser of its own object (ReleaseGesture) reaches Ended, while enabled.

#include "gestures/ReleaseGesture.h"
#include "kit/RecognizerEvent.h"

namespace Raziroradu::Modules::Core {

class ReleaseEvent : public RecognizerEvent<gestures::ReleaseGesture> {
 public:
  static void Reflect(engine::TypeBuilder<ReleaseEvent>& t) { t.Base<EventBase>(); }

 protected:
  const char* recognizerName() const override { return "ReleaseGesture"; }
};

}  // namespace Raziroradu::Modules::Core
