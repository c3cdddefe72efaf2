#pragma once
// One asteroid of the ring: tumbles by a random spin (degrees per frame, drawn at its first frame in
// RandomRotationMin … RandomRotationMax per axis) until it is destroyed. DestroyAsteroid() fires its
// explosion animation and sound; the animation's markers call PlayParticles() and PlaySubParticles().

#include "engine/Component.h"
#include "engine/ParticleSystem.h"
#include "engine/TypeRegistry.h"

#include <glm/glm.hpp>

#include <string>
#include <vector>

class AsteroidAnimExplosion : public engine::Component {
 public:
  std::string AnimatorTrigger = "explode";
  engine::Ref<engine::ParticleSystem> MainExplosion;
  std::vector<engine::Ref<engine::ParticleSystem>> SubParticles;
  float RandomRotationMin = 0.25f;
  float RandomRotationMax = 1.0f;
  bool IsDestroyed = false;
  static void Reflect(engine::TypeBuilder<AsteroidAnimExplosion>& t);

  void DestroyAsteroid();
  void PlayParticles();
  void PlaySubParticles();
  void ResetAsteroidState();
  glm::vec3 spin() const { return spin_; }

 protected:
  void Start() override;
  void Update() override;

 private:
  glm::vec3 spin_{0.0f};
};
