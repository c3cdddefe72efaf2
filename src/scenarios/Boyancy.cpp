/*
 * Bobs an object by writing its local height from a sine of the running time, leaving x and z
 * alone.
 */
#include "scenarios/Boyancy.h"

#include "engine/FieldCodec.h"

#include "engine/Random.h"
#include "engine/Time.h"
#include "engine/Transform.h"

#include <cmath>
#include <numbers>

void Boyancy::Reflect(engine::TypeBuilder<Boyancy>& t) {
  t.Field("zeroLevelHeight", &Boyancy::zeroLevelHeight).Field("speed", &Boyancy::speed).Field("force", &Boyancy::force);
}

// A random start within one full wave keeps objects with equal settings out of step.
void Boyancy::Start() { phase_ = engine::Random::Range(0.0f, 2.0f * std::numbers::pi_v<float>); }

void Boyancy::Update() {
  transform().localPosition.y = zeroLevelHeight + std::sin(phase_ + engine::Time::time() * speed) * force;
}
