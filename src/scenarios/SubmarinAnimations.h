#pragma once
// The drilling vehicle: InitialAnimationDelay seconds after enabling, and then every IdleLoopTime,
// triggers AnimationTriggerName and plays the loop sound. TileSwitch() puffs dirt and 0.1 s later
// swaps the plain ground tile for the holed one; the plain tile is back on enable and disable.

#include "animation/Animator.h"
#include "engine/AudioSource.h"
#include "engine/Component.h"
#include "engine/ParticleSystem.h"
#include "engine/SceneObject.h"
#include "engine/TypeRegistry.h"

#include <string>

class SubmarinAnimations : public engine::Component {
 public:
  engine::Ref<engine::Animator> animator;
  std::string AnimationTriggerName = "startDrillingAnimation";
  float InitialAnimationDelay = 4.0f;
  float IdleLoopTime = 15.0f;
  engine::Ref<engine::AudioSource> loopSound;
  engine::Ref<engine::ParticleSystem> dirtPuff;
  engine::Ref<engine::ParticleSystem> koStars;
  engine::Ref<engine::SceneObject> plainTile;
  engine::Ref<engine::SceneObject> holedTile;
  static void Reflect(engine::TypeBuilder<SubmarinAnimations>& t);

  void TileSwitch();
  void SwapTiles();
  void KoStarsPlay();

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

 private:
  void RestoreTiles();
  float timer_ = 0.0f;
};
