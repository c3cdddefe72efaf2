#pragma once
// The burrowing mole's marker operations: DigIn() picks "digIn_1" or "digIn_2" at random; Bury() and
// Unbury() set the bool "underground"; StartMole() fires "move" and starts the dirt; Particles(on);
// StopMole() stops the dirt, plays the splash and clears "underground".

#include "animation/Animator.h"
#include "engine/Component.h"
#include "engine/ParticleSystem.h"
#include "engine/TypeRegistry.h"

class Maulwurf : public engine::Component {
 public:
  engine::Ref<engine::Animator> animator;
  engine::Ref<engine::ParticleSystem> dirtParticles;
  engine::Ref<engine::ParticleSystem> splashParticles;
  static void Reflect(engine::TypeBuilder<Maulwurf>& t);

  void DigIn();
  void Bury();
  void Unbury();
  void StartMole();
  void Particles(int on);
  void StopMole();
};
