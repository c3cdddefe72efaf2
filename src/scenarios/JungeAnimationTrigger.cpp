/*
 * Answers the markers of a feeding scene by starting particle systems, a sound and animator
 * triggers on the objects it references. Two methods change state that later calls read:
 * SiloChute() sets HasDropped, which lives in the separate SiloStatus, and ThrowHand() clears
 * bowlIsFull, which a delayed MarkBowlFull() sets again.
 */
#include "scenarios/JungeAnimationTrigger.h"

#include "engine/FieldCodec.h"
#include "scenarios/ScenarioSupport.h"

void JungeAnimationTrigger::Reflect(engine::TypeBuilder<JungeAnimationTrigger>& t) {
  t.Field("hens", &JungeAnimationTrigger::hens)
      .Field("silo", &JungeAnimationTrigger::silo)
      .Field("siloStatus", &JungeAnimationTrigger::siloStatus)
      .Field("chuteSound", &JungeAnimationTrigger::chuteSound)
      .Field("smashParticles", &JungeAnimationTrigger::smashParticles)
      .Field("siloParticles", &JungeAnimationTrigger::siloParticles)
      .Field("handParticles", &JungeAnimationTrigger::handParticles)
      .Field("groundPebbleParticles", &JungeAnimationTrigger::groundPebbleParticles)
      .Field("bowlParticles", &JungeAnimationTrigger::bowlParticles)
      .Field("bowlFillParticles", &JungeAnimationTrigger::bowlFillParticles)
      .Field("bowl", &JungeAnimationTrigger::bowl)
      .Field("groundPebbles", &JungeAnimationTrigger::groundPebbles)
      .Field("bowlIsFull", &JungeAnimationTrigger::bowlIsFull)
      .Operation("AttractHens", &JungeAnimationTrigger::AttractHens)
      .Operation("SiloChute", &JungeAnimationTrigger::SiloChute)
      .Operation("SiloParticles", &JungeAnimationTrigger::SiloParticles)
      .Operation("ThrowHand", &JungeAnimationTrigger::ThrowHand)
      .Operation("ThrowBowl", &JungeAnimationTrigger::ThrowBowl)
      .Operation("FillGroundPebbles", &JungeAnimationTrigger::FillGroundPebbles)
      .Operation("FillBowl", &JungeAnimationTrigger::FillBowl)
      .Operation("MarkBowlFull", &JungeAnimationTrigger::MarkBowlFull);
}

void JungeAnimationTrigger::AttractHens() {
  for (size_t i = 0; i < hens.size(); ++i) {
    HenStatus* hen = hens[i].Get();
    if (!hen) {
      // An empty slot is reported and skipped, so the hens after it still get their trigger; the
      // index tells which slot to fill, such as hens[2].
      scenarios::WarnOnce(*this, "JungeAnimationTrigger", "hens[" + std::to_string(i) + "] is not set");
      continue;
    }
    if (!hen->IsOutside) continue;
    if (auto* a = hen->gameObject().GetComponent<engine::Animator>()) a->SetTrigger("feed");
    else scenarios::WarnOnce(*this, "JungeAnimationTrigger", "hen '" + hen->gameObject().name() + "' has no Animator");
  }
}

void JungeAnimationTrigger::SiloChute() {
  SiloStatus* status = siloStatus.Get();
  if (!status) scenarios::WarnOnce(*this, "JungeAnimationTrigger", "siloStatus is not set");
  // Without a status the drop cannot be remembered, so the chute and its sound are left out while
  // the smash below still plays. With one, the flag limits a repeated marker to the smash.
  if (status && !status->HasDropped) {
    status->HasDropped = true;
    scenarios::Trigger(silo, "chute");
    if (auto* s = chuteSound.Get()) s->Play();
  }
  scenarios::Play(smashParticles);
}

void JungeAnimationTrigger::SiloParticles() { scenarios::Play(siloParticles); }

void JungeAnimationTrigger::ThrowHand() {
  scenarios::Play(handParticles);
  scenarios::Play(groundPebbleParticles);
  if (!bowlIsFull) return;
  // Clearing the flag makes another throw within the next 3 s stop at the check above: it scatters
  // pebbles but neither triggers "empty" again nor queues a second refill.
  bowlIsFull = false;
  scenarios::Trigger(bowl, "empty");
  Invoke("MarkBowlFull", 3.0f);
}

void JungeAnimationTrigger::ThrowBowl() { scenarios::Play(bowlParticles); }

void JungeAnimationTrigger::FillGroundPebbles() { scenarios::Trigger(groundPebbles, "fill"); }

// Starts the visuals and leaves bowlIsFull as it is; a cleared flag still waits for
// MarkBowlFull().
void JungeAnimationTrigger::FillBowl() {
  scenarios::Trigger(bowl, "fill");
  scenarios::Play(bowlFillParticles);
}
