#pragma once
// Scales its target by its distance from a camera: minScale at minDistance or nearer, maxScale at
// maxDistance or farther, linear between.

#include "engine/Camera.h"
#include "kit/ActionBase.h"

#include <glm/glm.hpp>

namespace Raziroradu::Modules::Core {

class ScaleAction : public ActionBase {
 public:
  engine::Ref<engine::Camera> camera;
  engine::Ref<engine::SceneObject> targetTransform;
  glm::vec3 minScale{1.0f}, maxScale{1.0f};
  float minDistance = 0.0f, maxDistance = 1.0f;
  float Distance = 0.0f;

  void Execute() override;
  static void Reflect(engine::TypeBuilder<ScaleAction>& t);

 protected:
  void SetUp() override;
};

}  // namespace Raziroradu::Modules::Core
