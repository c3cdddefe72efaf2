/*
 * Fires a trigger on one object and starts particles on another from a single operation, so one
 * call sets off both; the trigger's name is a field, not fixed here.
 */
#include "scenarios/EatPebbleTrigger.h"

#include "engine/FieldCodec.h"
#include "scenarios/ScenarioSupport.h"

void EatPebbleTrigger::Reflect(engine::TypeBuilder<EatPebbleTrigger>& t) {
  t.Field("pebbleAnimator", &EatPebbleTrigger::pebbleAnimator)
      .Field("EatPebblesOffGround", &EatPebbleTrigger::EatPebblesOffGround)
      .Field("peckingParticles", &EatPebbleTrigger::peckingParticles)
      .Operation("EatPebbles", &EatPebbleTrigger::EatPebbles);
}

void EatPebbleTrigger::EatPebbles() {
  scenarios::Trigger(pebbleAnimator, EatPebblesOffGround);
  scenarios::Play(peckingParticles);
}
