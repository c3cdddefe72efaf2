#include "kit/BillboardAction.h"

#include "engine/FieldCodec.h"
#include "engine/Log.h"
#include "engine/Transform.h"

namespace Raziroradu::Modules::Core {

void BillboardAction::Reflect(engine::TypeBuilder<BillboardAction>& t) {
  t.Base<ActionBase>()
      .Field("billboardTransform", &BillboardAction::billboardTransform)
      .Field("rotationOffset", &BillboardAction::rotationOffset);
}

void BillboardAction::SetUp() {
  if (!billboardTransform) billboardTransform = engine::Ref<engine::SceneObject>(&gameObject());
  camera_ = engine::Ref<engine::Camera>(engine::Camera::main());
  if (!camera_) Deactivate("BillboardAction: target transform undefined.");
}

void BillboardAction::Execute() {
  engine::Camera* cam = camera_.Get();
  engine::SceneObject* target = billboardTransform.Get();
  if (!cam || !target) return;
  target->transform().SetRotation(engine::EulerToQuat(cam->transform().eulerAngles() + rotationOffset));
}

}  // namespace Raziroradu::Modules::Core
