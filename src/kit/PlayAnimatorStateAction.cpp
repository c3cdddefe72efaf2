/*
 * Drives a state machine in one of two ways, depending on whether values is empty. Without values,
 * Execute only schedules PlayAnimation; with them it works immediately and delay plays no part.
 * SetUp falls back to the state machine on the own object and deactivates the action if there is
 * none.
 */
#include "kit/PlayAnimatorStateAction.h"

#include "kit/KitFieldCodecs.h"
#include "kit/KitSupport.h"

namespace Raziroradu::Modules::Core {

void PlayAnimatorStateAction::Reflect(engine::TypeBuilder<PlayAnimatorStateAction>& t) {
  t.Base<ActionBase>()
      .Field("animatorComponent", &PlayAnimatorStateAction::animatorComponent)
      .Field("animatorStateName", &PlayAnimatorStateAction::animatorStateName)
      .Field("delay", &PlayAnimatorStateAction::delay)
      .Field("setInitialStateWithValues", &PlayAnimatorStateAction::setInitialStateWithValues)
      .Field("values", &PlayAnimatorStateAction::values)
      .Operation("PlayAnimation", &PlayAnimatorStateAction::PlayAnimation);
}

void PlayAnimatorStateAction::SetUp() {
  if (!animatorComponent) animatorComponent = engine::Ref<engine::Animator>(gameObject().GetComponent<engine::Animator>());
  if (!animatorComponent) {
    WarnField(*this, "animatorComponent", "no state machine given or found");
    IsActive = false;
  }
}

void PlayAnimatorStateAction::Execute() {
  if (values.empty()) {
    Invoke("PlayAnimation", delay);
    return;
  }
  // The state is requested before the parameters are set. The name check matters because
  // PlayAnimation with an empty name would enable the state machine instead of playing a state.
  if (!animatorStateName.empty() && setInitialStateWithValues) PlayAnimation();
  engine::Animator* animator = animatorComponent.Get();
  if (!animator) return;
  for (const auto& record : values) {
    // Inactive records stay in the list but are passed over.
    if (record.type != AnimatorValueType::Inactive) ApplyAnimatorValue(*animator, record, Who(*this));
  }
}

void PlayAnimatorStateAction::PlayAnimation() {
  engine::Animator* animator = animatorComponent.Get();
  if (!animator) return;
  if (animatorStateName.empty()) {
    // Starting playback: the state machine runs from where it is, switched on if it was off.
    animator->SetEnabled(true);
  } else {
    animator->Play(animatorStateName, -1, 0.0f);
  }
}

}  // namespace Raziroradu::Modules::Core
