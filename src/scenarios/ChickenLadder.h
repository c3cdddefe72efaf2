#pragma once
// ReleaseHen() (a marker): after WaitTime the hen's trigger `GoOutside`, 4.5 s later it counts as outside.

#include "animation/Animator.h"
#include "engine/Component.h"
#include "engine/TypeRegistry.h"
#include "scenarios/HenStatus.h"

#include <string>

class ChickenLadder : public engine::Component {
 public:
  engine::Ref<engine::Animator> hen;
  engine::Ref<HenStatus> henStatus;
  float WaitTime = 1.0f;
  std::string GoOutside = "GoOutside";
  static void Reflect(engine::TypeBuilder<ChickenLadder>& t);

  void ReleaseHen();
  void SendHenOut();
  void MarkHenOutside();
};
