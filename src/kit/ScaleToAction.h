#pragma once
// Scales its target (own object when empty) to a local scale, at once or by a scale tween; reset stops
// the tween and restores the scale it had at the first frame.

#include "kit/TweenActionBase.h"

namespace Raziroradu::Modules::Core {

class ScaleToAction : public TweenActionBase {
 public:
  glm::vec3 targetScale{1.0f};
  static void Reflect(engine::TypeBuilder<ScaleToAction>& t) {
    ReflectCommon(t, "targetScale", &ScaleToAction::targetScale);
  }

 protected:
  tweening::TweenKind kind() const override { return tweening::TweenKind::ScaleTo; }
  const char* valueField() const override { return "targetScale"; }
  glm::vec3 value() const override { return targetScale; }
  glm::vec3 Read(engine::SceneObject& target) const override { return target.transform().localScale; }
  void Write(engine::SceneObject& target, const glm::vec3& v) const override { target.transform().localScale = v; }
};

}  // namespace Raziroradu::Modules::Core
