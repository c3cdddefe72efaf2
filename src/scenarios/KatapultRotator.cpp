#include "scenarios/KatapultRotator.h"

#include "engine/FieldCodec.h"
#include "engine/Input.h"
#include "engine/Transform.h"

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
      startYaw_ = t.localEulerAngles().y;
      continue;
    }
    if (!dragging_) continue;
    glm::vec3 euler = t.localEulerAngles();
    euler.y = startYaw_ + (e.position.x - startX_);
    t.SetLocalEulerAngles(euler);
    if (e.phase == engine::PointerPhase::Up) dragging_ = false;
  }
}
