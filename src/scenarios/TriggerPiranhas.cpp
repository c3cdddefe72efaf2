/*
 * Passes two commands on to a list of swarms, skipping references that are unset.
 */
#include "scenarios/TriggerPiranhas.h"

#include "engine/FieldCodec.h"

void TriggerPiranhas::Reflect(engine::TypeBuilder<TriggerPiranhas>& t) {
  t.Field("piranhas", &TriggerPiranhas::piranhas)
      .Operation("MakeHostile", &TriggerPiranhas::MakeHostile)
      .Operation("AttackPiranhas", &TriggerPiranhas::AttackPiranhas);
}

void TriggerPiranhas::MakeHostile() {
  for (const auto& p : piranhas) {
    if (auto* swarm = p.Get()) swarm->MakeHostile();
  }
}

void TriggerPiranhas::AttackPiranhas() {
  for (const auto& p : piranhas) {
    if (auto* swarm = p.Get()) {
      // Fires the trigger on the animators directly, without calling MakeHostile, so attacking and
      // turning hostile are separate steps.
      for (engine::Animator* a : swarm->Fish()) a->SetTrigger("sync_1");
    }
  }
}
