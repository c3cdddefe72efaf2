#pragma once
// True when every listed bool parameter is currently false (an empty list is true). An entry without
// a state machine, or naming a parameter its state machine lacks, reads as false and is reported once.

#include "kit/ConditionBase.h"
#include "kit/KitRecords.h"

#include <vector>

namespace Raziroradu::Modules::Core {

class AnimatorBoleanStateInactiveCondition : public ConditionBase {
 public:
  std::vector<AnimatorBoolValue> Booleans;

  bool Validate() override;
  static void Reflect(engine::TypeBuilder<AnimatorBoleanStateInactiveCondition>& t);

 private:
  std::vector<bool> reported_;
};

}  // namespace Raziroradu::Modules::Core
