/*
 * Translates simple operations into animator parameters and particle starts and stops. The
 * "underground" flag lasts until Unbury or StopMole clears it, while the dig and move signals are
 * triggers. StartMole does not set that flag, so going under needs its own Bury call.
 */
#include "scenarios/Maulwurf.h"

#include "engine/FieldCodec.h"

#include "engine/Random.h"
#include "scenarios/ScenarioSupport.h"

void Maulwurf::Reflect(engine::TypeBuilder<Maulwurf>& t) {
  t.Field("animator", &Maulwurf::animator)
      .Field("dirtParticles", &Maulwurf::dirtParticles)
      .Field("splashParticles", &Maulwurf::splashParticles)
      .Operation("DigIn", &Maulwurf::DigIn)
      .Operation("Bury", &Maulwurf::Bury)
      .Operation("Unbury", &Maulwurf::Unbury)
      .Operation("StartMole", &Maulwurf::StartMole)
      .Operation("Particles", &Maulwurf::Particles)
      .Operation("StopMole", &Maulwurf::StopMole);
}

void Maulwurf::DigIn() {
  // A draw of 0 selects the first trigger and anything else the second, so no result goes without
  // one.
  if (auto* a = scenarios::AnimatorOf(*this, animator)) a->SetTrigger(engine::Random::Range(0, 2) == 0 ? "digIn_1" : "digIn_2");
}

void Maulwurf::Bury() {
  if (auto* a = scenarios::AnimatorOf(*this, animator)) a->SetBool("underground", true);
}

void Maulwurf::Unbury() {
  if (auto* a = scenarios::AnimatorOf(*this, animator)) a->SetBool("underground", false);
}

void Maulwurf::StartMole() {
  if (auto* a = scenarios::AnimatorOf(*this, animator)) a->SetTrigger("move");
  scenarios::Play(dirtParticles);
}

// Any non-zero value, negative ones included, counts as on.
void Maulwurf::Particles(int on) {
  if (on != 0) scenarios::Play(dirtParticles);
  else scenarios::Stop(dirtParticles);
}

void Maulwurf::StopMole() {
  scenarios::Stop(dirtParticles);
  scenarios::Play(splashParticles);
  Unbury();
}
