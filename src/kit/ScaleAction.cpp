/*
 * Measures the distance between camera and target on each execution and blends the target's local
 * scale from it. The target defaults to the own object, but a camera must be given or the action
 * deactivates.
 */
#include "kit/ScaleAction.h"

#include "engine/FieldCodec.h"
#include "kit/KitSupport.h"

#include <algorithm>

namespace Raziroradu::Modules::Core {

void ScaleAction::Reflect(engine::TypeBuilder<ScaleAction>& t) {
  t.Base<ActionBase>()
      .Field("camera", &ScaleAction::camera)
      .Field("targetTransform", &ScaleAction::targetTransform)
      .Field("minScale", &ScaleAction::minScale)
      .Field("maxScale", &ScaleAction::maxScale)
      .Field("minDistance", &ScaleAction::minDistance)
      .Field("maxDistance", &ScaleAction::maxDistance);
}

void ScaleAction::SetUp() {
  if (!targetTransform) targetTransform = engine::Ref<engine::SceneObject>(&gameObject());
  if (!camera) {
    WarnField(*this, "camera", "no camera given");
    IsActive = false;
  }
}

void ScaleAction::Execute() {
  engine::Camera* cam = camera.Get();
  engine::SceneObject* target = targetTransform.Get();
  if (!cam || !target) return;
  Distance = glm::distance(cam->transform().position(), target->transform().position());
  const float span = maxDistance - minDistance;
  // With distances 2 to 10, a distance of 4 gives t = 0.25, so scales 1 to 3 yield 1.5. Equal
  // distances would divide by zero and switch at that distance instead.
  const float t = span == 0.0f ? (Distance >= maxDistance ? 1.0f : 0.0f) : std::clamp((Distance - minDistance) / span, 0.0f, 1.0f);
  target->transform().localScale = minScale + (maxScale - minScale) * t;
}

}  // namespace Raziroradu::Modules::Core
