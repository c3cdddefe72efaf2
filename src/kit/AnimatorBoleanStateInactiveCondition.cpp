#include "kit/AnimatorBoleanStateInactiveCondition.h"

#include "engine/Log.h"
#include "kit/KitFieldCodecs.h"

namespace Raziroradu::Modules::Core {

void AnimatorBoleanStateInactiveCondition::Reflect(engine::TypeBuilder<AnimatorBoleanStateInactiveCondition>& t) {
  t.Base<ConditionBase>().Field("Booleans", &AnimatorBoleanStateInactiveCondition::Booleans);
}

bool AnimatorBoleanStateInactiveCondition::Validate() {
  reported_.resize(Booleans.size(), false);
  bool allFalse = true;
  for (size_t i = 0; i < Booleans.size(); ++i) {
    const AnimatorBoolValue& entry = Booleans[i];
    engine::Animator* animator = entry.AnimatorObject.Get();
    const char* fault = !animator ? "no state machine set" : !animator->HasParameter(entry.name) ? "no such parameter" : nullptr;
    if (fault) {
      if (!reported_[i]) {
        engine::Log::Warning("AnimatorBoleanStateInactiveCondition on '" + gameObject().name() + "': field 'Booleans[" +
                             std::to_string(i) + "]': '" + entry.name + "': " + fault + "; read as false");
      }
      reported_[i] = true;
      continue;
    }
    if (animator->GetBool(entry.name)) allFalse = false;
  }
  return allFalse;
}

}  // namespace Raziroradu::Modules::Core
