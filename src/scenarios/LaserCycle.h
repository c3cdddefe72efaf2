#pragma once
// The satellite's laser launchers, used in turn: FireLaser plays the current launcher's muzzle effect
// and flies its bolt to the target at ProjectileSpeed (optionally shrinking it on the way); when the bolt
// arrives it is hidden, the next launcher becomes current, and 0.5 s later every bolt is put back.

#include "engine/Component.h"
#include "engine/ParticleSystem.h"
#include "engine/SceneObject.h"
#include "engine/TypeRegistry.h"

#include <glm/glm.hpp>

#include <vector>

class LaserCycle : public engine::Component {
 public:
  std::vector<engine::Ref<engine::ParticleSystem>> LaserParticles;
  std::vector<engine::Ref<engine::SceneObject>> LaserBeams;
  glm::vec3 DefaultScale{15.0f};
  glm::vec3 MinScale{2.0f};
  float ProjectileSpeed = 25.0f;
  float ScaleDelay = 0.6f;
  float ScaleTime = 0.2f;
  int currentLaserIndex = 0;
  static void Reflect(engine::TypeBuilder<LaserCycle>& t);

  void FireLaser(const glm::vec3& target, bool animateOut);
  void OnCompleteCallback();
  void ResetLaserBeams();

 protected:
  void Start() override;
  void OnEnable() override;
  void OnDisable() override;
};
