#pragma once
// The farm boy's feeding markers: AttractHens() sends "feed" to the hens that are outside;
// SiloChute() drops the chute once (trigger "chute" and its sound, until the silo is disabled) and
// always plays the smash; ThrowHand() scatters pebbles and, if the bowl is full, empties it ("empty")
// and fills it again 3 s later; FillGroundPebbles() and FillBowl() trigger "fill".

#include "animation/Animator.h"
#include "engine/AudioSource.h"
#include "engine/Component.h"
#include "engine/ParticleSystem.h"
#include "engine/TypeRegistry.h"
#include "scenarios/HenStatus.h"
#include "scenarios/SiloStatus.h"

#include <vector>

class JungeAnimationTrigger : public engine::Component {
 public:
  std::vector<engine::Ref<HenStatus>> hens;  // each hen's status, on the object of its state machine
  engine::Ref<engine::Animator> silo;
  engine::Ref<SiloStatus> siloStatus;
  engine::Ref<engine::AudioSource> chuteSound;
  engine::Ref<engine::ParticleSystem> smashParticles;
  engine::Ref<engine::ParticleSystem> siloParticles;
  engine::Ref<engine::ParticleSystem> handParticles;
  engine::Ref<engine::ParticleSystem> groundPebbleParticles;
  engine::Ref<engine::ParticleSystem> bowlParticles;      // thrown from the bowl
  engine::Ref<engine::ParticleSystem> bowlFillParticles;  // the burst as the bowl fills
  engine::Ref<engine::Animator> bowl;
  engine::Ref<engine::Animator> groundPebbles;
  bool bowlIsFull = true;
  static void Reflect(engine::TypeBuilder<JungeAnimationTrigger>& t);

  void AttractHens();
  void SiloChute();
  void SiloParticles();
  void ThrowHand();
  void ThrowBowl();
  void FillGroundPebbles();
  void FillBowl();
  void MarkBowlFull() { bowlIsFull = true; }
};
