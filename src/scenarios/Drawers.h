#pragma once
// Drawers of a cabinet: SetDrawerState(open) and SwitchDrawerState() drive the state machine's bool "open".

#include "animation/Animator.h"
#include "engine/Component.h"
#include "engine/TypeRegistry.h"

class Drawers : public engine::Component {
 public:
  engine::Ref<engine::Animator> animator;
  static void Reflect(engine::TypeBuilder<Drawers>& t);
  void SetDrawerState(int open);
  void SwitchDrawerState();
};
