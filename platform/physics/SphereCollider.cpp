/*
 * Adds the sphere's radius to the fields reflected for every collider.
 */
#include "physics/SphereCollider.h"

#include "engine/FieldCodec.h"

namespace physics {

void SphereCollider::Reflect(engine::TypeBuilder<SphereCollider>& t) {
  t.Base<Collider>().Field("radius", &SphereCollider::radius);
}

}  // namespace physics
