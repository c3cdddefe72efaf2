#pragma once
// The diving bell's markers: SmallHit() and LargeHit() play their particles; ExplodeRocket1() and
// ExplodeRocket2() hide a rocket's mesh and play its explosion, the second also the exploding fish
// (whose mesh it hides). Enabling shows both rockets.

#include "engine/Component.h"
#include "engine/ParticleSystem.h"
#include "engine/Renderer.h"
#include "engine/TypeRegistry.h"

class DiveBellAnimations : public engine::Component {
 public:
  engine::Ref<engine::ParticleSystem> smallHit;
  engine::Ref<engine::ParticleSystem> largeHit;
  engine::Ref<engine::Renderer> rocket1;
  engine::Ref<engine::Renderer> rocket2;
  engine::Ref<engine::ParticleSystem> rocket1Explosion;
  engine::Ref<engine::ParticleSystem> rocket2Explosion;
  engine::Ref<engine::ParticleSystem> explodingFish;
  engine::Ref<engine::Renderer> fish;
  static void Reflect(engine::TypeBuilder<DiveBellAnimations>& t);

  void SmallHit();
  void LargeHit();
  void ExplodeRocket1();
  void ExplodeRocket2();

 protected:
  void OnEnable() override;
};
