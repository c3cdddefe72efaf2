#pragma once
// Moves its target (own object when empty) under a new parent (the scene root when empty), keeping
// its world position; reset puts it back under its first parent with its first local pose 0.1 s later.

#include "kit/ActionBase.h"

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace Raziroradu::Modules::Core {

class DetachAction : public ActionBase {
 public:
  engine::Ref<engine::SceneObject> targetTransform;
  engine::Ref<engine::SceneObject> newParent;

  void Execute() override;
  void Reset() override;
  void SetInitialTransform();
  static void Reflect(engine::TypeBuilder<DetachAction>& t);

 protected:
  void SetUp() override;

 private:
  engine::Ref<engine::SceneObject> initialParent_;
  bool hadParent_ = false;
  glm::vec3 initialPosition_{0.0f};
  glm::quat initialRotation_{1.0f, 0.0f, 0.0f, 0.0f};
};

}  // namespace Raziroradu::Modules::Core
