#pragma once
// Physics follows the page's tilt: every physics step, gravity = gravityValue × the up direction of a
// reference transform (the page).

#include "engine/Component.h"
#include "engine/SceneObject.h"
#include "engine/TypeRegistry.h"

class UpdatePhysicsGravityByRotation : public engine::Component {
 public:
  engine::Ref<engine::SceneObject> reference;  // none: its own object
  float gravityValue = -9.81f;
  static void Reflect(engine::TypeBuilder<UpdatePhysicsGravityByRotation>& t);

 protected:
  void FixedUpdate() override;
};
