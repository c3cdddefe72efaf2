/*
 * Forwards marker calls to the animators of a building scene and hides the truck's extras behind a
 * puff of smoke. The per-part methods in the header all go through Fire, which handles unset
 * references in one place.
 */
#include "scenarios/TriggerAnim.h"

#include "engine/FieldCodec.h"
#include "scenarios/ScenarioSupport.h"

void TriggerAnim::Reflect(engine::TypeBuilder<TriggerAnim>& t) {
  t.Field("roof", &TriggerAnim::roof)
      .Field("stairs", &TriggerAnim::stairs)
      .Field("door", &TriggerAnim::door)
      .Field("cockpit", &TriggerAnim::cockpit)
      .Field("truck", &TriggerAnim::truck)
      .Field("smokePuff", &TriggerAnim::smokePuff)
      .Field("truckExtras", &TriggerAnim::truckExtras)
      .Operation("TriggerRoof", &TriggerAnim::TriggerRoof)
      .Operation("TriggerStairs", &TriggerAnim::TriggerStairs)
      .Operation("TriggerDoor", &TriggerAnim::TriggerDoor)
      .Operation("TriggerCockpit", &TriggerAnim::TriggerCockpit)
      .Operation("TriggerTruck", &TriggerAnim::TriggerTruck)
      .Operation("TruckVanishing", &TriggerAnim::TruckVanishing);
}

// The field text serves just to name the unset reference in the warning; SetTrigger gets the
// trigger name unchanged.
void TriggerAnim::Fire(const engine::Ref<engine::Animator>& part, const char* field, const std::string& trigger) {
  if (auto* a = part.Get()) a->SetTrigger(trigger);
  else scenarios::WarnOnce(*this, "TriggerAnim", std::string(field) + " is not set");
}

// The smoke starts first, then the extras go inactive in the same call.
void TriggerAnim::TruckVanishing() {
  scenarios::Play(smokePuff);
  for (const auto& extra : truckExtras) scenarios::SetActive(extra, false);
}
