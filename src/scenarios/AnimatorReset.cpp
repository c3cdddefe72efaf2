/*
 * Returns an animator to chosen states and bools, and switches objects alongside it. Enabling and
 * a raised watched bool both lead to ResetAnimator, which also counts its runs in resets_. The
 * object lists are handled whether or not an animator is found.
 */
#include "scenarios/AnimatorReset.h"

#include "engine/FieldCodec.h"
#include "scenarios/ScenarioSupport.h"

void AnimatorReset::Reflect(engine::TypeBuilder<AnimatorReset>& t) {
  t.Field("animator", &AnimatorReset::animator)
      .Field("resetStates", &AnimatorReset::resetStates)
      .Field("resetBools", &AnimatorReset::resetBools)
      .Field("resetBoolValue", &AnimatorReset::resetBoolValue)
      .Field("activateObjects", &AnimatorReset::activateObjects)
      .Field("deactivateObjects", &AnimatorReset::deactivateObjects)
      .Field("watchedBools", &AnimatorReset::watchedBools)
      .Operation("ResetAnimator", &AnimatorReset::ResetAnimator);
}

void AnimatorReset::OnEnable() { ResetAnimator(); }

void AnimatorReset::ResetAnimator() {
  ++resets_;
  if (engine::Animator* a = scenarios::AnimatorOf(*this, animator)) {
    for (const std::string& state : resetStates) a->Play(state, -1, 0.0f);
    for (const std::string& b : resetBools) a->SetBool(b, resetBoolValue);
  } else if (!resetStates.empty() || !resetBools.empty()) {
    scenarios::WarnOnce(*this, "AnimatorReset", "no Animator to reset");
  }
  for (const auto& o : activateObjects) scenarios::SetActive(o, true);
  for (const auto& o : deactivateObjects) scenarios::SetActive(o, false);
}

void AnimatorReset::Update() {
  engine::Animator* a = scenarios::AnimatorOf(*this, animator);
  if (!a) return;
  for (const std::string& b : watchedBools) {
    if (!a->GetBool(b)) continue;
    // Cleared before the reset, as a bool left raised would start another reset next frame.
    a->SetBool(b, false);
    ResetAnimator();
    // One reset per frame: other raised bools stay raised and are found by later updates.
    return;
  }
}
