/*
 * Lets animation markers switch one animator bool, which keeps its value until the opposite marker
 * sets it.
 */
#include "scenarios/AnimEvent_Carrot.h"

#include "engine/FieldCodec.h"
#include "scenarios/ScenarioSupport.h"

void AnimEvent_Carrot::Reflect(engine::TypeBuilder<AnimEvent_Carrot>& t) {
  t.Field("animator", &AnimEvent_Carrot::animator)
      .Operation("growCarrot", &AnimEvent_Carrot::growCarrot)
      .Operation("shrinkCarrot", &AnimEvent_Carrot::shrinkCarrot);
}

void AnimEvent_Carrot::growCarrot() {
  // With no animator found the marker does nothing and logs no warning here.
  if (auto* a = scenarios::AnimatorOf(*this, animator)) a->SetBool("fullSize", true);
}

void AnimEvent_Carrot::shrinkCarrot() {
  if (auto* a = scenarios::AnimatorOf(*this, animator)) a->SetBool("fullSize", false);
}
