#pragma once
// PlayAnimLeftBehind(): fires `triggerForLeftBehind` on every character that has not entered the vehicle.

#include "engine/Component.h"
#include "engine/TypeRegistry.h"
#include "scenarios/CharacterState.h"

#include <string>
#include <vector>

class CharacterStateManager : public engine::Component {
 public:
  std::vector<engine::Ref<CharacterState>> characters;
  std::string triggerForLeftBehind;
  static void Reflect(engine::TypeBuilder<CharacterStateManager>& t);
  void PlayAnimLeftBehind();
};
