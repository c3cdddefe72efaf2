#pragma once
// A character's emotes: Exclamation() and Question() play the matching particles.

#include "engine/Component.h"
#include "engine/ParticleSystem.h"
#include "engine/TypeRegistry.h"

class EmoteParticles : public engine::Component {
 public:
  engine::Ref<engine::ParticleSystem> exclamation;
  engine::Ref<engine::ParticleSystem> question;
  static void Reflect(engine::TypeBuilder<EmoteParticles>& t);
  void Exclamation();
  void Question();
};
