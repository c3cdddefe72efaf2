#pragma once
// A growing carrot's markers: growCarrot() and shrinkCarrot() set the bool "fullSize".

#include "animation/Animator.h"
#include "engine/Component.h"
#include "engine/TypeRegistry.h"

class AnimEvent_Carrot : public engine::Component {
 public:
  engine::Ref<engine::Animator> animator;
  static void Reflect(engine::TypeBuilder<AnimEvent_Carrot>& t);
  void growCarrot();
  void shrinkCarrot();
};
