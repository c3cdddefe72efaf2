/*
 * Passes two callable operations on to an animator, which is looked up anew on each call. If none
 * is found, the call does nothing and gives no warning.
 */
#include "scenarios/AnimatorTrigger.h"

#include "engine/FieldCodec.h"

#include "scenarios/ScenarioSupport.h"

void AnimatorTrigger::Reflect(engine::TypeBuilder<AnimatorTrigger>& t) {
  t.Field("animator", &AnimatorTrigger::animator)
      .Field("booleanValue", &AnimatorTrigger::booleanValue)
      .Field("triggerValue", &AnimatorTrigger::triggerValue)
      .Operation("SetBoolean", &AnimatorTrigger::SetBoolean)
      .Operation("SetTrigger", &AnimatorTrigger::SetTrigger);
}

// The int serves as a flag: 0 clears the bool, while 1, 2 or -1 set it.
void AnimatorTrigger::SetBoolean(int value) {
  if (auto* a = scenarios::AnimatorOf(*this, animator)) a->SetBool(booleanValue, value != 0);
}

void AnimatorTrigger::SetTrigger() {
  if (auto* a = scenarios::AnimatorOf(*this, animator)) a->SetTrigger(triggerValue);
}
