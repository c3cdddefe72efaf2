/*
 * Sets or flips one bool of an Animator; the flip reads the current value from the Animator
 * itself, so this component keeps no state that could disagree with it.
 */
#include "scenarios/Drawers.h"

#include "engine/FieldCodec.h"
#include "scenarios/ScenarioSupport.h"

void Drawers::Reflect(engine::TypeBuilder<Drawers>& t) {
  t.Field("animator", &Drawers::animator)
      .Operation("SetDrawerState", &Drawers::SetDrawerState)
      .Operation("SwitchDrawerState", &Drawers::SwitchDrawerState);
}

void Drawers::SetDrawerState(int open) {
  if (auto* a = scenarios::AnimatorOf(*this, animator)) a->SetBool("open", open != 0);
}

void Drawers::SwitchDrawerState() {
  if (auto* a = scenarios::AnimatorOf(*this, animator)) a->SetBool("open", !a->GetBool("open"));
}
