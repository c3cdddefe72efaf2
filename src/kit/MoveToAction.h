#pragma once
// Moves its target (own object when empty) to a world position, at once or by a move tween; reset
// stops the tween and puts the target back where it was at the first frame.

#include "kit/TweenActionBase.h"

namespace Raziroradu::Modules::Core {

class MoveToAction : public TweenActionBase {
 public:
  glm::vec3 targetPosition{0.0f};
  static void Reflect(engine::TypeBuilder<MoveToAction>& t) {
    ReflectCommon(t, "targetPosition", &MoveToAction::targetPosition);
  }

 protected:
  tweening::TweenKind kind() const override { return tweening::TweenKind::MoveTo; }
  const char* valueField() const override { return "targetPosition"; }
  glm::vec3 value() const override { return targetPosition; }
  glm::vec3 Read(engine::SceneObject& target) const override { return target.transform().position(); }
  void Write(engine::SceneObject& target, const glm::vec3& v) const override { target.transform().SetPosition(v); }
};

}  // namespace Raziroradu::Modules::Core
