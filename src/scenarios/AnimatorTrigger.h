#pragma once
// Marker relays onto a state machine (its own object's, or a given one): SetBoolean(value) sets the bool
// `booleanValue`, SetTrigger() fires `triggerValue`.

#include "animation/Animator.h"
#include "engine/Component.h"
#include "engine/TypeRegistry.h"

#include <string>

class AnimatorTrigger : public engine::Component {
 public:
  engine::Ref<engine::Animator> animator;
  std::string booleanValue = "isOpen";
  std::string triggerValue = "fire";
  static void Reflect(engine::TypeBuilder<AnimatorTrigger>& t);

  void SetBoolean(int value);
  void SetTrigger();
};
