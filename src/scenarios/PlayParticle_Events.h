#pragma once
// RockDrill(): plays the rock particles and sets the bool "rumble" on the rock for RockRumbleTime
// seconds; disabling stops both.

#include "animation/Animator.h"
#include "engine/Component.h"
#include "engine/ParticleSystem.h"
#include "engine/TypeRegistry.h"

class PlayParticle_Events : public engine::Component {
 public:
  engine::Ref<engine::ParticleSystem> rockParticles;
  engine::Ref<engine::Animator> rock;
  float RockRumbleTime = 5.0f;
  static void Reflect(engine::TypeBuilder<PlayParticle_Events>& t);

  void RockDrill();
  void StopRumble();

 protected:
  void OnDisable() override;
};
