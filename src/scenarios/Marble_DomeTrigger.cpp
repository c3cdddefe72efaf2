/*
 * Forwards one operation to two independent receivers, so the fish can still react when the dome
 * is missing.
 */
#include "scenarios/Marble_DomeTrigger.h"

#include "engine/FieldCodec.h"
#include "scenarios/ScenarioSupport.h"

void Marble_DomeTrigger::Reflect(engine::TypeBuilder<Marble_DomeTrigger>& t) {
  t.Field("dome", &Marble_DomeTrigger::dome)
      .Field("fish", &Marble_DomeTrigger::fish)
      .Field("FishTrigger", &Marble_DomeTrigger::FishTrigger)
      .Operation("CycleLightsOnDome", &Marble_DomeTrigger::CycleLightsOnDome);
}

void Marble_DomeTrigger::CycleLightsOnDome() {
  if (auto* d = dome.Get()) d->CycleLaneFX();
  else scenarios::WarnOnce(*this, "Marble_DomeTrigger", "dome is not set");
  // An empty FishTrigger is the way to leave the fish out.
  if (!FishTrigger.empty()) scenarios::Trigger(fish, FishTrigger);
}
