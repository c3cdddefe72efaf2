/*
 * Keeps a lane's on/off state and the index of its current effect, and shows or hides scene
 * objects to match. CycleLaneFX moves the index even while the lane is off, but activating the
 * lane does not show that effect; the next cycle does. The timed hide is an Invoke by name.
 */
#include "scenarios/LightEffectActivator.h"

#include "engine/FieldCodec.h"
#include "scenarios/ScenarioSupport.h"

void LightEffectActivator::Reflect(engine::TypeBuilder<LightEffectActivator>& t) {
  t.Field("laneLight", &LightEffectActivator::laneLight)
      .Field("effects", &LightEffectActivator::effects)
      .Field("DomeLightFXState", &LightEffectActivator::DomeLightFXState)
      .Field("NumberOfCycles", &LightEffectActivator::NumberOfCycles)
      .Operation("ActivateLane", &LightEffectActivator::ActivateLane)
      .Operation("DeactivateLane", &LightEffectActivator::DeactivateLane)
      .Operation("CycleLaneFX", &LightEffectActivator::CycleLaneFX)
      .Operation("HideCurrentFX", &LightEffectActivator::HideCurrentFX);
}

void LightEffectActivator::ActivateLane() {
  active_ = true;
  scenarios::SetActive(laneLight, true);
  if (!DomeLightFXState) HideAll();
}

void LightEffectActivator::DeactivateLane() {
  active_ = false;
  scenarios::SetActive(laneLight, false);
  if (!DomeLightFXState) HideAll();
}

void LightEffectActivator::CycleLaneFX() {
  if (effects.empty()) {
    scenarios::WarnOnce(*this, "LightEffectActivator", "no effects to cycle");
    return;
  }
  // The index starts at -1, so the first call selects effect 0; with three effects it then runs 1,
  // 2, 0.
  current_ = (current_ + 1) % static_cast<int>(effects.size());
  if (!active_) return;
  for (size_t i = 0; i < effects.size(); ++i) scenarios::SetActive(effects[i], static_cast<int>(i) == current_);
  // HideCurrentFX reads the index when it fires, so a timer left from the previous effect would
  // hide the new one too early.
  CancelInvoke("HideCurrentFX");
  if (!DomeLightFXState) Invoke("HideCurrentFX", static_cast<float>(NumberOfCycles) * 2.0f);
}

void LightEffectActivator::HideCurrentFX() {
  // The index is still -1 before the first cycle, and may lie past the end if the list has shrunk.
  if (current_ >= 0 && static_cast<size_t>(current_) < effects.size()) scenarios::SetActive(effects[static_cast<size_t>(current_)], false);
}

void LightEffectActivator::HideAll() {
  CancelInvoke("HideCurrentFX");
  for (const auto& e : effects) scenarios::SetActive(e, false);
}
