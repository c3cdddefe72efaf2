#pragma once
// CycleLightsOnDome(): advances the dome's lane effects and triggers FishTrigger on the fish.

#include "animation/Animator.h"
#include "engine/Component.h"
#include "engine/TypeRegistry.h"
#include "scenarios/LightEffectActivator.h"

#include <string>

class Marble_DomeTrigger : public engine::Component {
 public:
  engine::Ref<LightEffectActivator> dome;
  engine::Ref<engine::Animator> fish;
  std::string FishTrigger;
  static void Reflect(engine::TypeBuilder<Marble_DomeTrigger>& t);
  void CycleLightsOnDome();
};
