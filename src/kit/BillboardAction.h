#pragma once
// Turns its billboard (own object when empty) to face the way the main camera faces, plus an offset
// in Euler degrees.

#include "engine/Camera.h"
#include "kit/ActionBase.h"

#include <glm/glm.hpp>

namespace Raziroradu::Modules::Core {

class BillboardAction : public ActionBase {
 public:
  engine::Ref<engine::SceneObject> billboardTransform;
  glm::vec3 rotationOffset{0.0f};

  void Execute() override;
  static void Reflect(engine::TypeBuilder<BillboardAction>& t);

 protected:
  void SetUp() override;

 private:
  engine::Ref<engine::Camera> camera_;
};

}  // namespace Raziroradu::Modules::Core
