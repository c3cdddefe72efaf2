/*
 * Moves Target onto the main camera's forward axis each frame; it stays where it is while
 * EveryFrame is off or either object is missing.
 */
#include "ar/PositionInFrontOfCamera.h"

#include "engine/Camera.h"
#include "engine/FieldCodec.h"

void PositionInFrontOfCamera::Update() {
  if (!EveryFrame) return;
  engine::Camera* camera = engine::Camera::main();
  engine::SceneObject* target = Target.Get();
  if (!camera || !target) return;
  const engine::Transform& eye = camera->transform();
  target->transform().SetRotation(eye.rotation());
  // With Distance 0.5, a camera at the origin facing (0, 0, 1) puts the target at (0, 0, 0.5).
  target->transform().SetPosition(eye.position() + eye.forward() * Distance);
}

void PositionInFrontOfCamera::Reflect(engine::TypeBuilder<PositionInFrontOfCamera>& t) {
  t.Field("Target", &PositionInFrontOfCamera::Target)
      .Field("EveryFrame", &PositionInFrontOfCamera::EveryFrame)
      .Field("Distance", &PositionInFrontOfCamera::Distance);
}
