#pragma once
// Physics follows the page's tilt: every physics step, gravity = gravityValue × the up direction of a
// reference transform (the page). Gravity belongs to the whole world, so the one found at switch-on is
// put back at switch-off: a scenario unloaded must not leave the next one falling its way.

#include "engine/Component.h"
#include "engine/SceneObject.h"
#include "engine/TypeRegistry.h"

#include <glm/vec3.hpp>

class UpdatePhysicsGravityByRotation : public engine::Component {
 public:
  engine::Ref<engine::SceneObject> reference;  // none: its own object
  float gravityValue = -9.81f;
  static void Reflect(engine::TypeBuilder<UpdatePhysicsGravityByRotation>& t);

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void FixedUpdate() override;

 private:
  glm::vec3 gravityBefore_{0.0f};
};
