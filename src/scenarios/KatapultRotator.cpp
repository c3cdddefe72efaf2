#include "scenarios/KatapultRotator.h"

#include "engine/FieldCodec.h"
#include "engine/Input.h"
#include "engine/Transform.h"

#include <glm/gtc/quaternion.hpp>

#include <cmath>

namespace {
// Degrees about the parent's up, read from the forward axis (Euler angles may split a turn otherwise).
float YawOf(const glm::quat& rotation) {
  const glm::vec3 f = rotation * glm::vec3(0, 0, 1);
  return glm::degrees(std::atan2(f.x, f.z));
}
}  // namespace

void KatapultRotator::Reflect(engine::TypeBuilder<KatapultRotator>& t) {
  t.Field("catapult", &KatapultRotator::catapult)
      .Field("dragEnabled", &KatapultRotator::dragEnabled)
      .Operation("SetDragEnabled", &KatapultRotator::SetDragEnabled)
      .Operation("SetDragDisabled", &KatapultRotator::SetDragDisabled);
}

engine::SceneObject& KatapultRotator::Catapult() const {
  engine::SceneObject* c = catapult.Get();
  return c ? *c : gameObject();
}

void KatapultRotator::Update() {
  if (!dragEnabled) return;
  engine::Transform& t = Catapult().transform();
  for (const engine::PointerEvent& e : engine::Input::PointerEvents()) {
    if (e.phase == engine::PointerPhase::Down) {
      dragging_ = true;
      startX_ = e.position.x;
      startYaw_ = YawOf(t.localRotation);
      continue;
    }
    if (!dragging_) continue;
    // Turned about the parent's up by what is missing, keeping any tilt.
    const float wanted = startYaw_ + (e.position.x - startX_);
    t.localRotation = glm::angleAxis(glm::radians(wanted - YawOf(t.localRotation)), glm::vec3(0, 1, 0)) * t.localRotation;
    if (e.phase == engine::PointerPhase::Up) dragging_ = false;
  }
}
