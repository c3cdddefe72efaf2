#pragma once
// Fires when the press (touch down) recogniser of its own object (PressGesture) reaches Ended, while enabled.

#include "gestures/PressGesture.h"
#include "kit/RecognizerEvent.h"

namespace Raziroradu::Modules::Core {

class PressEvent : public RecognizerEvent<gestures::PressGesture> {
 public:
  static void Reflect(engine::TypeBuilder<PressEvent>& t) { t.Base<EventBase>(); }

 protected:
  const char* recognizerName() const override { return "PressGesture"; }
};

}  // namespace Raziroradu::Modules::Core
