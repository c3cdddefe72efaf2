#pragma once
// Fires when the tap recogniser of its own object (TapGesture) reaches Ended, while enabled.

#include "gestures/TapGesture.h"
#include "kit/RecognizerEvent.h"

namespace Raziroradu::Modules::Core {

class TapEvent : public RecognizerEvent<gestures::TapGesture> {
 public:
  static void Reflect(engine::TypeBuilder<TapEvent>& t) { t.Base<EventBase>(); }

 protected:
  const char* recognizerName() const override { return "TapGesture"; }
};

}  // namespace Raziroradu::Modules::Core
