/*
 * Fires a pin's idle trigger at a steady interval and lets markers switch listed particle systems.
 * Start fixes the interval that Update counts down, so changing the two limits afterwards has no
 * effect.
 */
#include "scenarios/PinAnimations.h"

#include "engine/FieldCodec.h"

#include "engine/Random.h"
#include "engine/Time.h"
#include "scenarios/ScenarioSupport.h"

void PinAnimations::Reflect(engine::TypeBuilder<PinAnimations>& t) {
  t.Field("animator", &PinAnimations::animator)
      .Field("particleSystems", &PinAnimations::particleSystems)
      .Field("minWaitTime", &PinAnimations::minWaitTime)
      .Field("maxWaitTime", &PinAnimations::maxWaitTime)
      .Operation("PlayParticleSystem", &PinAnimations::PlayParticleSystem)
      .Operation("StopParticleSystem", &PinAnimations::StopParticleSystem);
}

void PinAnimations::Start() {
  wait_ = engine::Random::Range(minWaitTime, maxWaitTime);
  timer_ = wait_;
}

void PinAnimations::Update() {
  timer_ -= engine::Time::deltaTime();
  if (timer_ > 0.0f) return;
  // Adding the wait keeps the overshoot: with a wait of 12 s and the timer at -0.02, the next
  // count starts at 11.98.
  timer_ += wait_;
  if (auto* a = scenarios::AnimatorOf(*this, animator)) a->SetTrigger("idleVar");
}

void PinAnimations::PlayParticleSystem(int index) { scenarios::PlayListed(*this, particleSystems, index, true, "PinAnimations"); }
void PinAnimations::StopParticleSystem(int index) { scenarios::PlayListed(*this, particleSystems, index, false, "PinAnimations"); }
