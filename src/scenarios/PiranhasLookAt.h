#pragma once
// A piranha swarm turning hostile: MakeHostile() blends the float "idleSwim" of every fish from 1 to 0
// at AnimBreakspeed per second, switches on the fish's trails 0.25 s after the call and triggers
// "attack" 1.75 s after that. SmallSpark() and LargeSpark() play their sparks.

#include "animation/Animator.h"
#include "engine/Component.h"
#include "engine/ParticleSystem.h"
#include "engine/Renderer.h"
#include "engine/TypeRegistry.h"

#include <vector>

class PiranhasLookAt : public engine::Component {
 public:
  std::vector<engine::Ref<engine::Animator>> fish;  // empty: the state machine on this object
  std::vector<engine::Ref<engine::Renderer>> trails;
  float AnimBreakspeed = 1.5f;
  engine::Ref<engine::ParticleSystem> smallSpark;
  engine::Ref<engine::ParticleSystem> largeSpark;
  static void Reflect(engine::TypeBuilder<PiranhasLookAt>& t);

  void MakeHostile();
  void SwitchOnTrails();
  void Attack();
  void SmallSpark();
  void LargeSpark();
  std::vector<engine::Animator*> Fish() const;
  bool blending() const { return blending_; }

 protected:
  void Update() override;

 private:
  bool blending_ = false;
  float idleSwim_ = 1.0f;
};
