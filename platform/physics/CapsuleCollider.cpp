/*
 * Registers the capsule's radius, height and axis with the type builder, on top of the fields
 * Collider registers.
 */
#include "physics/CapsuleCollider.h"

#include "engine/FieldCodec.h"

namespace physics {

void CapsuleCollider::Reflect(engine::TypeBuilder<CapsuleCollider>& t) {
  t.Base<Collider>()
      .Field("radius", &CapsuleCollider::radius)
      .Field("height", &CapsuleCollider::height)
      .Field("direction", &CapsuleCollider::direction);
}

}  // namespace physics
