#pragma once
// Keeps itself under a followed object, at height floorOffset (a shadow or a marker on the floor).

#include "engine/Component.h"
#include "engine/SceneObject.h"
#include "engine/TypeRegistry.h"

class Follow_Character : public engine::Component {
 public:
  engine::Ref<engine::SceneObject> followed;
  float floorOffset = 0.1f;
  static void Reflect(engine::TypeBuilder<Follow_Character>& t);

 protected:
  void LateUpdate() override;
};
