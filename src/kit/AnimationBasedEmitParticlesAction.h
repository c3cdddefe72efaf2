#pragma once
// Plays a particle system (own when empty) when playback of a clip passes `delay` seconds: at the
// first frame it adds a marker naming EmitParticles to the clip animationClipName of
// dependingAnimation. The marker calls the object that plays the clip, so the action sits there.

#include "animation/Animation.h"
#include "engine/ParticleSystem.h"
#include "kit/ActionBase.h"

#include <string>

namespace Raziroradu::Modules::Core {

class AnimationBasedEmitParticlesAction : public ActionBase {
 public:
  engine::Ref<engine::ParticleSystem> particleSystem;
  float delay = 0.0f;
  engine::Ref<engine::Animation> dependingAnimation;
  std::string animationClipName;

  void Reset() override {
    if (engine::ParticleSystem* ps = particleSystem.Get()) ps->Stop();
  }
  void EmitParticles() {
    if (engine::ParticleSystem* ps = particleSystem.Get()) ps->Play();
  }
  static void Reflect(engine::TypeBuilder<AnimationBasedEmitParticlesAction>& t);

 protected:
  void SetUp() override;
};

}  // namespace Raziroradu::Modules::Core
