/*
 * A countdown that plays one random splash each time it runs out, and a separate component that
 * stops particle systems on disable.
 */
#include "scenarios/WaterSplash.h"

#include "engine/FieldCodec.h"

#include "engine/Random.h"
#include "engine/SceneObject.h"
#include "engine/Time.h"

void WaterSplash::Reflect(engine::TypeBuilder<WaterSplash>& t) { t.Field("splashes", &WaterSplash::splashes); }

void WaterSplash::Start() { timer_ = engine::Random::Range(3.0f, 6.0f); }

void WaterSplash::Update() {
  timer_ -= engine::Time::deltaTime();
  if (timer_ > 0.0f) return;
  // Rearmed before the empty check, so an empty list just waits another round.
  timer_ = engine::Random::Range(3.0f, 6.0f);
  if (splashes.empty()) return;
  // The result is used directly as an index, so the upper bound must be exclusive.
  const int pick = engine::Random::Range(0, static_cast<int>(splashes.size()));
  if (auto* p = splashes[static_cast<size_t>(pick)].Get()) p->Play();
}

void ClearParticles::OnDisable() {
  for (auto* p : gameObject().GetComponentsInChildren<engine::ParticleSystem>(true)) p->Stop();
}
