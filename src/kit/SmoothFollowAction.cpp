/*
 * Closes a share of the gap between follower and target on each execution, so it has to be
 * executed repeatedly to keep following. A missing target deactivates it at set-up.
 */
#include "kit/SmoothFollowAction.h"

#include "engine/FieldCodec.h"
#include "engine/Time.h"

#include <algorithm>

namespace Raziroradu::Modules::Core {

void SmoothFollowAction::Reflect(engine::TypeBuilder<SmoothFollowAction>& t) {
  t.Base<ActionBase>()
      .Field("followTransform", &SmoothFollowAction::followTransform)
      .Field("targetTransform", &SmoothFollowAction::targetTransform)
      .Field("damping", &SmoothFollowAction::damping);
}

void SmoothFollowAction::SetUp() {
  if (!followTransform) followTransform = engine::Ref<engine::SceneObject>(&gameObject());
  if (!targetTransform) Deactivate("SmoothFollowAction: target transform undefined.");
}

void SmoothFollowAction::Execute() {
  engine::SceneObject* follower = followTransform.Get();
  engine::SceneObject* target = targetTransform.Get();
  if (!follower || !target) return;
  // At 0.02 s and damping 5 the share is 0.1, so a gap of 10 shrinks to 9. The upper clamp keeps a
  // long frame from overshooting the target.
  const float t = std::clamp(engine::Time::deltaTime() * damping, 0.0f, 1.0f);
  const glm::vec3 from = follower->transform().position();
  follower->transform().SetPosition(from + (target->transform().position() - from) * t);
}

}  // namespace Raziroradu::Modules::Core
