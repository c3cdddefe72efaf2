/*
 * Steers the world's gravity from a transform's orientation while enabled.
 */
#include "scenarios/UpdatePhysicsGravityByRotation.h"

#include "engine/FieldCodec.h"
#include "engine/Transform.h"
#include "physics/Physics.h"

void UpdatePhysicsGravityByRotation::Reflect(engine::TypeBuilder<UpdatePhysicsGravityByRotation>& t) {
  t.Field("reference", &UpdatePhysicsGravityByRotation::reference)
      .Field("gravityValue", &UpdatePhysicsGravityByRotation::gravityValue);
}

// Saved before the first FixedUpdate overwrites it; OnDisable relies on this value.
void UpdatePhysicsGravityByRotation::OnEnable() { gravityBefore_ = physics::Physics::gravity(); }

void UpdatePhysicsGravityByRotation::OnDisable() { physics::Physics::SetGravity(gravityBefore_); }

void UpdatePhysicsGravityByRotation::FixedUpdate() {
  engine::SceneObject* r = reference ? reference.Get() : &gameObject();
  // A negative gravityValue pulls against up: with the default, an upright reference, up (0, 1,
  // 0), gives (0, -9.81, 0).
  physics::Physics::SetGravity(gravityValue * r->transform().up());
}
