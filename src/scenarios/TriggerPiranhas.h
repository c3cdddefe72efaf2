#pragma once
// Forwards to the piranha swarms: MakeHostile() to each, AttackPiranhas() triggers "sync_1" on their fish.

#include "engine/Component.h"
#include "engine/TypeRegistry.h"
#include "scenarios/PiranhasLookAt.h"

#include <vector>

class TriggerPiranhas : public engine::Component {
 public:
  std::vector<engine::Ref<PiranhasLookAt>> piranhas;
  static void Reflect(engine::TypeBuilder<TriggerPiranhas>& t);
  void MakeHostile();
  void AttackPiranhas();
};
