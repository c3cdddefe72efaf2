/*
 * Lets a marker shake a rock for a limited time, with StopRumble scheduled by name to end it.
 */
#include "scenarios/PlayParticle_Events.h"

#include "engine/FieldCodec.h"
#include "scenarios/ScenarioSupport.h"

void PlayParticle_Events::Reflect(engine::TypeBuilder<PlayParticle_Events>& t) {
  t.Field("rockParticles", &PlayParticle_Events::rockParticles)
      .Field("rock", &PlayParticle_Events::rock)
      .Field("RockRumbleTime", &PlayParticle_Events::RockRumbleTime)
      .Operation("RockDrill", &PlayParticle_Events::RockDrill)
      .Operation("StopRumble", &PlayParticle_Events::StopRumble);
}

void PlayParticle_Events::RockDrill() {
  scenarios::Play(rockParticles);
  if (auto* a = rock.Get()) a->SetBool("rumble", true);
  // A new drill during the rumble starts the full time again; otherwise the earlier stop would cut
  // it short.
  CancelInvoke("StopRumble");
  Invoke("StopRumble", RockRumbleTime);
}

void PlayParticle_Events::StopRumble() {
  if (auto* a = rock.Get()) a->SetBool("rumble", false);
}

void PlayParticle_Events::OnDisable() {
  CancelInvoke();
  scenarios::Stop(rockParticles);
  // Called directly, because the scheduled stop has just been cancelled.
  StopRumble();
}
