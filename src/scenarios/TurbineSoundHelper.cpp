/*
 * Raises an engine sound's pitch with rotor speed, recomputed each update.
 */
#include "scenarios/TurbineSoundHelper.h"

#include "engine/FieldCodec.h"

#include <algorithm>
#include <cmath>

void TurbineSoundHelper::Reflect(engine::TypeBuilder<TurbineSoundHelper>& t) {
  t.Field("turbine", &TurbineSoundHelper::turbine).Field("engineSound", &TurbineSoundHelper::engineSound);
}

float TurbineSoundHelper::PitchFor(float speed) {
  // Direction is ignored: speed -325 gives (325 - 150) / 350 = 0.5 and so pitch 1.5, while 900 is
  // clamped to pitch 2.
  const float t = std::clamp((std::abs(speed) - 150.0f) / (500.0f - 150.0f), 0.0f, 1.0f);
  return 1.0f + t;
}

void TurbineSoundHelper::Update() {
  auto* turbineRotor = turbine.Get();
  auto* sound = engineSound.Get();
  if (turbineRotor && sound) sound->pitch = PitchFor(turbineRotor->Speed);
}
