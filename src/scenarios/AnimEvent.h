#pragma once
// Marker relays that pass a trigger name on: AnimEvent to a given state machine; TRexAnimEvents to
// one of two characters or its own; FallgitterAnimEvents (the portcullis) to the T-rex, with
// TriggerParticles() for its dust.

#include "animation/Animator.h"
#include "engine/Component.h"
#include "engine/ParticleSystem.h"
#include "engine/TypeRegistry.h"

#include <string>

class AnimEvent : public engine::Component {
 public:
  engine::Ref<engine::Animator> animator;  // empty: the one on this object
  static void Reflect(engine::TypeBuilder<AnimEvent>& t);
  void TriggerAnim(const std::string& name);
};

class TRexAnimEvents : public engine::Component {
 public:
  engine::Ref<engine::Animator> character1;
  engine::Ref<engine::Animator> character2;
  engine::Ref<engine::Animator> own;  // empty: the one on this object
  static void Reflect(engine::TypeBuilder<TRexAnimEvents>& t);
  void TriggerCharacter1(const std::string& name);
  void TriggerCharacter2(const std::string& name);
  void TriggerOwn(const std::string& name);
};

class FallgitterAnimEvents : public engine::Component {
 public:
  engine::Ref<engine::Animator> tRex;
  engine::Ref<engine::ParticleSystem> particles;
  static void Reflect(engine::TypeBuilder<FallgitterAnimEvents>& t);
  void TriggerTRex(const std::string& name);
  void TriggerParticles();
};
