#pragma once
// An asteroid that bursts into physics pieces when a key is pressed: until then it tumbles by a random
// spin (degrees per frame) with its pieces' bodies asleep. The key (KeyCode, "0" … "9") stops the spin,
// plays the explosion, makes every piece a dynamic body pushed away from the scene origin with a random
// torque; after DespawnTime each piece's mesh is hidden and its own particle effect plays, and 2.5 s
// later the whole object is switched off.

#include "engine/Component.h"
#include "engine/ParticleSystem.h"
#include "engine/SceneObject.h"
#include "engine/TypeRegistry.h"

#include <glm/glm.hpp>

#include <string>
#include <vector>

class AsteroidPhysicsExplosion : public engine::Component {
 public:
  engine::Ref<engine::ParticleSystem> AsteroidExplosion;
  std::vector<engine::Ref<engine::SceneObject>> AsteroidPieces;
  float DespawnTime = 0.75f;
  float ExplosionForceMin = 2.0f;
  float ExplosionForceMax = 2.0f;
  float ExplosionRadius = 2.0f;
  std::string KeyCode = "0";
  float MinTorque = 0.75f;
  float MaxTorque = 1.25f;
  float RandomRotationMin = 0.25f;
  float RandomRotationMax = 1.0f;
  static void Reflect(engine::TypeBuilder<AsteroidPhysicsExplosion>& t);

  void Explode();
  void DespawnPieces();
  void Deactivate();
  bool exploded() const { return exploded_; }
  float force() const { return force_; }
  glm::vec3 spin() const { return spin_; }

 protected:
  void Start() override;
  void Update() override;

 private:
  float force_ = 0.0f;
  glm::vec3 spin_{0.0f};
  bool exploded_ = false;
};
