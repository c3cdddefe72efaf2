/*
 * Tumbles one asteroid until IsDestroyed is set, then leaves the rest to its animator and audio
 * source. DestroyAsteroid starts the animation, and the two particle methods are separate
 * operations to be called at the right moments of it. ResetAsteroidState clears the flag, so
 * Update tumbles the asteroid again. AsteroidController reads the same flag to ignore asteroids
 * that are already hit.
 */
#include "scenarios/AsteroidAnimExplosion.h"

#include "animation/Animator.h"
#include "engine/AudioSource.h"
#include "engine/FieldCodec.h"
#include "engine/Random.h"
#include "engine/SceneObject.h"
#include "engine/Transform.h"
#include "scenarios/ScenarioSupport.h"

void AsteroidAnimExplosion::Reflect(engine::TypeBuilder<AsteroidAnimExplosion>& t) {
  t.Field("AnimatorTrigger", &AsteroidAnimExplosion::AnimatorTrigger)
      .Field("MainExplosion", &AsteroidAnimExplosion::MainExplosion)
      .Field("SubParticles", &AsteroidAnimExplosion::SubParticles)
      .Field("RandomRotationMin", &AsteroidAnimExplosion::RandomRotationMin)
      .Field("RandomRotationMax", &AsteroidAnimExplosion::RandomRotationMax)
      .Operation("DestroyAsteroid", &AsteroidAnimExplosion::DestroyAsteroid)
      .Operation("PlayParticles", &AsteroidAnimExplosion::PlayParticles)
      .Operation("PlaySubParticles", &AsteroidAnimExplosion::PlaySubParticles)
      .Operation("ResetAsteroidState", &AsteroidAnimExplosion::ResetAsteroidState);
}

// Each axis gets its own draw, so asteroids with equal settings still tumble differently. The spin
// is drawn once and kept, so a reset asteroid resumes with the same one.
void AsteroidAnimExplosion::Start() {
  const float x = engine::Random::Range(RandomRotationMin, RandomRotationMax);
  const float y = engine::Random::Range(RandomRotationMin, RandomRotationMax);
  const float z = engine::Random::Range(RandomRotationMin, RandomRotationMax);
  spin_ = {x, y, z};
}

void AsteroidAnimExplosion::Update() {
  if (!IsDestroyed) transform().Rotate(spin_);  // per frame, not scaled by frame time
}

void AsteroidAnimExplosion::DestroyAsteroid() {
  // Set first and regardless of the components below, so the tumbling stops even on an object
  // without animator or sound.
  IsDestroyed = true;
  if (auto* a = gameObject().GetComponent<engine::Animator>()) a->SetTrigger(AnimatorTrigger);
  if (auto* s = gameObject().GetComponent<engine::AudioSource>()) s->Play();
}

void AsteroidAnimExplosion::PlayParticles() { scenarios::Play(MainExplosion); }

void AsteroidAnimExplosion::PlaySubParticles() {
  for (const auto& p : SubParticles) scenarios::Play(p);
}

void AsteroidAnimExplosion::ResetAsteroidState() {
  IsDestroyed = false;
  // This trigger name is fixed, unlike the one for the explosion, so the state machine must use
  // exactly this name.
  if (auto* a = gameObject().GetComponent<engine::Animator>()) a->SetTrigger("_reset");
}
