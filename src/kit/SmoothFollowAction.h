#pragma once
// Moves its follower (own object when empty) part of the way towards a target: frame time x damping
// of the remaining distance per execution.

#include "kit/ActionBase.h"

namespace Raziroradu::Modules::Core {

class SmoothFollowAction : public ActionBase {
 public:
  engine::Ref<engine::SceneObject> followTransform;
  engine::Ref<engine::SceneObject> targetTransform;
  float damping = 1.0f;

  void Execute() override;
  static void Reflect(engine::TypeBuilder<SmoothFollowAction>& t);

 protected:
  void SetUp() override;
};

}  // namespace Raziroradu::Modules::Core
