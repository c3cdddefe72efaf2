#pragma once
// MakeChild(i): parents this character to the i-th target (a vehicle), keeping where it is, and marks it
// as having entered (its CharacterState).

#include "engine/Component.h"
#include "engine/SceneObject.h"
#include "engine/TypeRegistry.h"

#include <vector>

class MakeChildOf : public engine::Component {
 public:
  std::vector<engine::Ref<engine::SceneObject>> targets;
  static void Reflect(engine::TypeBuilder<MakeChildOf>& t);
  void MakeChild(int index);
};
