#pragma once
// A hen pecking: EatPebbles() fires `EatPebblesOffGround` on the pebbles' state machine and plays the
// pecking particles.

#include "animation/Animator.h"
#include "engine/Component.h"
#include "engine/ParticleSystem.h"
#include "engine/TypeRegistry.h"

#include <string>

class EatPebbleTrigger : public engine::Component {
 public:
  engine::Ref<engine::Animator> pebbleAnimator;
  std::string EatPebblesOffGround = "empty";
  engine::Ref<engine::ParticleSystem> peckingParticles;
  static void Reflect(engine::TypeBuilder<EatPebbleTrigger>& t);
  void EatPebbles();
};
