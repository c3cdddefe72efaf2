#pragma once
// Plays a particle system (own when empty) `delay` seconds after each execution; reset cancels what
// is pending and stops it.

#include "engine/ParticleSystem.h"
#include "kit/ActionBase.h"

namespace Raziroradu::Modules::Core {

class EmitParticlesAction : public ActionBase {
 public:
  engine::Ref<engine::ParticleSystem> particleSystem;
  float delay = 0.0f;

  void Execute() override { Invoke("EmitParticles", delay); }
  void Reset() override;
  void EmitParticles();
  static void Reflect(engine::TypeBuilder<EmitParticlesAction>& t);

 protected:
  void SetUp() override;
};

}  // namespace Raziroradu::Modules::Core
