/*
 * Runs a one-way sequence: tumble, explode, hide the pieces, switch the object off. Explode can be
 * started by the key or called as an operation, and from there each stage schedules the next with
 * Invoke. The names given to Invoke match the operations in Reflect and must be renamed together
 * with them. exploded_ is never cleared, so an object bursts once.
 */
#include "scenarios/AsteroidPhysicsExplosion.h"

#include "engine/FieldCodec.h"
#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/Renderer.h"
#include "engine/Transform.h"
#include "physics/Rigidbody.h"
#include "render/ModelRenderer.h"
#include "scenarios/ScenarioSupport.h"

void AsteroidPhysicsExplosion::Reflect(engine::TypeBuilder<AsteroidPhysicsExplosion>& t) {
  t.Field("AsteroidExplosion", &AsteroidPhysicsExplosion::AsteroidExplosion)
      .Field("AsteroidPieces", &AsteroidPhysicsExplosion::AsteroidPieces)
      .Field("DespawnTime", &AsteroidPhysicsExplosion::DespawnTime)
      .Field("ExplosionForceMin", &AsteroidPhysicsExplosion::ExplosionForceMin)
      .Field("ExplosionForceMax", &AsteroidPhysicsExplosion::ExplosionForceMax)
      .Field("ExplosionRadius", &AsteroidPhysicsExplosion::ExplosionRadius)
      .Field("KeyCode", &AsteroidPhysicsExplosion::KeyCode)
      .Field("MinTorque", &AsteroidPhysicsExplosion::MinTorque)
      .Field("MaxTorque", &AsteroidPhysicsExplosion::MaxTorque)
      .Field("RandomRotationMin", &AsteroidPhysicsExplosion::RandomRotationMin)
      .Field("RandomRotationMax", &AsteroidPhysicsExplosion::RandomRotationMax)
      .Operation("Explode", &AsteroidPhysicsExplosion::Explode)
      .Operation("DespawnPieces", &AsteroidPhysicsExplosion::DespawnPieces)
      .Operation("Deactivate", &AsteroidPhysicsExplosion::Deactivate);
}

void AsteroidPhysicsExplosion::Start() {
  // Drawn once and shared by all pieces, whereas the torque in Explode is drawn per piece. With
  // equal limits, as in the defaults, the force is fixed.
  force_ = engine::Random::Range(ExplosionForceMin, ExplosionForceMax);
  for (const auto& piece : AsteroidPieces) {
    if (auto* o = piece.Get()) {
      if (auto* body = o->GetComponent<physics::Rigidbody>()) body->Sleep();
    }
  }
  const float x = engine::Random::Range(RandomRotationMin, RandomRotationMax);
  const float y = engine::Random::Range(RandomRotationMin, RandomRotationMax);
  const float z = engine::Random::Range(RandomRotationMin, RandomRotationMax);
  spin_ = {x, y, z};
  // An unknown key name gives a single warning here; Update then simply never sees the key, and
  // Explode can still be called directly.
  if (!engine::Input::KeyNamed(KeyCode)) {
    engine::Log::Warning("AsteroidPhysicsExplosion on '" + name() + "': field 'KeyCode': no key named \"" + KeyCode + "\"");
  }
}

void AsteroidPhysicsExplosion::Update() {
  if (exploded_) return;
  transform().Rotate(spin_);  // per frame, not scaled by frame time
  const auto key = engine::Input::KeyNamed(KeyCode);
  if (key && engine::Input::GetKeyDown(*key)) Explode();
}

void AsteroidPhysicsExplosion::Explode() {
  // A second call would push the pieces again and schedule another despawn.
  if (exploded_) return;
  exploded_ = true;
  scenarios::Play(AsteroidExplosion);
  for (const auto& piece : AsteroidPieces) {
    auto* o = piece.Get();
    auto* body = o ? o->GetComponent<physics::Rigidbody>() : nullptr;
    // Pieces that are gone or have no body are skipped here, but DespawnPieces still hides those
    // that exist.
    if (!body) continue;
    // Must come before the force and torque, because a kinematic body does not respond to them.
    body->isKinematic = false;
    body->WakeUp();
    body->AddExplosionForce(force_, glm::vec3(0.0f), ExplosionRadius);
    const float x = engine::Random::Range(MinTorque, MaxTorque);
    const float y = engine::Random::Range(MinTorque, MaxTorque);
    const float z = engine::Random::Range(MinTorque, MaxTorque);
    body->AddTorque({x, y, z});
  }
  Invoke("DespawnPieces", DespawnTime);
}

// Hides the renderers and leaves the piece objects active, because a particle effect on a piece or
// its children could not play on an inactive object.
void AsteroidPhysicsExplosion::DespawnPieces() {
  for (const auto& piece : AsteroidPieces) {
    auto* o = piece.Get();
    if (!o) continue;
    for (auto* model : o->GetComponents<render::ModelRenderer>()) model->SetEnabled(false);
    for (auto* mesh : o->GetComponents<engine::Renderer>()) mesh->SetEnabled(false);
    if (auto* particles = o->GetComponentInChildren<engine::ParticleSystem>()) particles->Play();
  }
  // Leaves time for the particle effects before everything goes dark. With the default DespawnTime
  // the object is off 0.75 + 2.5 = 3.25 s after the explosion.
  Invoke("Deactivate", 2.5f);
}

void AsteroidPhysicsExplosion::Deactivate() { gameObject().SetActive(false); }
