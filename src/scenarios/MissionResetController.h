#pragma once
// On enable, puts the two models back where they were when the controller was created (position and
// rotation) and triggers "reset" on both.

#include "engine/Component.h"
#include "engine/SceneObject.h"
#include "engine/TypeRegistry.h"

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

class MissionResetController : public engine::Component {
 public:
  engine::Ref<engine::SceneObject> model1;
  engine::Ref<engine::SceneObject> model2;
  static void Reflect(engine::TypeBuilder<MissionResetController>& t);

 protected:
  void Awake() override;
  void OnEnable() override;

 private:
  struct Pose {
    glm::vec3 position{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
  };
  Pose pose1_, pose2_;
};
