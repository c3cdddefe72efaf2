#pragma once
// Answers yes or no about the scene at the moment an event or action asks. Conditions keep no state.

#include "engine/Component.h"
#include "engine/TypeRegistry.h"

namespace Raziroradu::Modules::Core {

class ConditionBase : public engine::Component {
 public:
  virtual bool Validate() = 0;
  static void Reflect(engine::TypeBuilder<ConditionBase>&) {}
};

}  // namespace Raziroradu::Modules::Core
