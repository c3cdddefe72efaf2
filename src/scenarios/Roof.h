#pragma once
// The coop roof's marker: ConfusedChickens() fires "alert" on the rooster and on the laying hen.

#include "animation/Animator.h"
#include "engine/Component.h"
#include "engine/TypeRegistry.h"

class Roof : public engine::Component {
 public:
  engine::Ref<engine::Animator> rooster;
  engine::Ref<engine::Animator> layingHen;
  static void Reflect(engine::TypeBuilder<Roof>& t);
  void ConfusedChickens();
};
