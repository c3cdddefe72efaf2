#pragma once
// A pin's idle: the trigger "idleVar" every wait, drawn once at the first frame in
// minWaitTime … maxWaitTime and then repeated unchanged. Markers call PlayParticleSystem(i) and
// StopParticleSystem(i) on the i-th of its particle systems.

#include "animation/Animator.h"
#include "engine/Component.h"
#include "engine/ParticleSystem.h"
#include "engine/TypeRegistry.h"

#include <vector>

class PinAnimations : public engine::Component {
 public:
  engine::Ref<engine::Animator> animator;
  std::vector<engine::Ref<engine::ParticleSystem>> particleSystems;
  float minWaitTime = 10.0f;
  float maxWaitTime = 15.0f;
  static void Reflect(engine::TypeBuilder<PinAnimations>& t);

  void PlayParticleSystem(int index);
  void StopParticleSystem(int index);
  float wait() const { return wait_; }

 protected:
  void Start() override;
  void Update() override;

 private:
  float wait_ = 0.0f;
  float timer_ = 0.0f;
};
