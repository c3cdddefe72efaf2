/*
 * Polls an animator's bool each frame and switches two object lists when it is true.
 */
#include "scenarios/ActivateOnAnimatorValue.h"

#include "engine/FieldCodec.h"
#include "scenarios/ScenarioSupport.h"

void ActivateOnAnimatorValue::Reflect(engine::TypeBuilder<ActivateOnAnimatorValue>& t) {
  t.Field("animator", &ActivateOnAnimatorValue::animator)
      .Field("watchedBool", &ActivateOnAnimatorValue::watchedBool)
      .Field("activateObjects", &ActivateOnAnimatorValue::activateObjects)
      .Field("deactivateObjects", &ActivateOnAnimatorValue::deactivateObjects)
      .Field("setActivationBoolToSate", &ActivateOnAnimatorValue::setActivationBoolToSate);
}

void ActivateOnAnimatorValue::Update() {
  engine::Animator* a = scenarios::AnimatorOf(*this, animator);
  if (!a) {
    scenarios::WarnOnce(*this, "ActivateOnAnimatorValue", "no Animator to watch");
    return;
  }
  if (!a->GetBool(watchedBool)) return;
  for (const auto& o : activateObjects) scenarios::SetActive(o, true);
  // Runs after the activations, so an object on both lists ends up off.
  for (const auto& o : deactivateObjects) scenarios::SetActive(o, false);
  // Writing false makes the switch happen once per raising of the bool; writing true repeats it
  // every frame.
  a->SetBool(watchedBool, setActivationBoolToSate);
}
