/*
 * Picks one record per execution, applies it to the state machine and then plays its sound. SetUp
 * finds the state machine on the own object or deactivates the action.
 */
#include "kit/SetAnimatorRandomParameterAction.h"

#include "engine/Random.h"
#include "kit/KitFieldCodecs.h"
#include "kit/KitSupport.h"

namespace Raziroradu::Modules::Core {

void SetAnimatorRandomParameterAction::Reflect(engine::TypeBuilder<SetAnimatorRandomParameterAction>& t) {
  t.Base<ActionBase>()
      .Field("animatorComponent", &SetAnimatorRandomParameterAction::animatorComponent)
      .Field("randomParameters", &SetAnimatorRandomParameterAction::randomParameters);
}

void SetAnimatorRandomParameterAction::SetUp() {
  if (!animatorComponent) animatorComponent = engine::Ref<engine::Animator>(gameObject().GetComponent<engine::Animator>());
  if (!animatorComponent) {
    WarnField(*this, "animatorComponent", "no state machine given or found");
    IsActive = false;
  }
}

void SetAnimatorRandomParameterAction::Execute() {
  if (randomParameters.empty()) return;
  // The upper bound has to be exclusive, because the result indexes the list directly.
  const int index = engine::Random::Range(0, static_cast<int>(randomParameters.size()));
  const AnimatorValueWithAudioSource& record = randomParameters[static_cast<size_t>(index)];
  // Inactive records still take part in the draw: one among three makes about a third of the
  // executions do nothing.
  if (record.type == AnimatorValueType::Inactive) return;
  if (engine::Animator* animator = animatorComponent.Get()) ApplyAnimatorValue(*animator, record, Who(*this));
  if (engine::AudioSource* source = record.audioSource.Get()) source->Play();
}

}  // namespace Raziroradu::Modules::Core
