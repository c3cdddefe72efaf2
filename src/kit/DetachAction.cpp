#include "kit/DetachAction.h"

#include "engine/FieldCodec.h"
#include "engine/Transform.h"

namespace Raziroradu::Modules::Core {

void DetachAction::Reflect(engine::TypeBuilder<DetachAction>& t) {
  t.Base<ActionBase>()
      .Field("targetTransform", &DetachAction::targetTransform)
      .Field("newParent", &DetachAction::newParent)
      .Operation("SetInitialTransform", &DetachAction::SetInitialTransform);
}

void DetachAction::SetUp() {
  if (!targetTransform) targetTransform = engine::Ref<engine::SceneObject>(&gameObject());
  engine::SceneObject* target = targetTransform.Get();
  hadParent_ = target->parent() != nullptr;
  initialParent_ = engine::Ref<engine::SceneObject>(target->parent());
  initialPosition_ = target->transform().localPosition;
  initialRotation_ = target->transform().localRotation;
}

void DetachAction::Execute() {
  engine::SceneObject* target = targetTransform.Get();
  if (!target) return;
  engine::SceneObject* parent = newParent.Get();
  if (target->parent() != parent) target->transform().SetParent(parent ? &parent->transform() : nullptr, true);
}

void DetachAction::Reset() { Invoke("SetInitialTransform", 0.1f); }

void DetachAction::SetInitialTransform() {
  engine::SceneObject* target = targetTransform.Get();
  if (!target) return;
  if (hadParent_) {
    if (engine::SceneObject* parent = initialParent_.Get()) target->transform().SetParent(&parent->transform(), true);
  }
  target->transform().localPosition = initialPosition_;
  target->transform().localRotation = initialRotation_;
}

}  // namespace Raziroradu::Modules::Core
