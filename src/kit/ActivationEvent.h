#pragma once
// Fires every time it becomes enabled, the first activation after creation included.

#include "kit/EventBase.h"

namespace Raziroradu::Modules::Core {

class ActivationEvent : public EventBase {
 public:
  static void Reflect(engine::TypeBuilder<ActivationEvent>& t) { t.Base<EventBase>(); }

 protected:
  void OnEnable() override { Dispatch(); }
};

}  // namespace Raziroradu::Modules::Core
