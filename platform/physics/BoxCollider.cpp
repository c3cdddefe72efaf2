/*
 * Registers the box's size with the type builder, on top of Collider's fields.
 */
#include "physics/BoxCollider.h"

#include "engine/FieldCodec.h"

namespace physics {

void BoxCollider::Reflect(engine::TypeBuilder<BoxCollider>& t) { t.Base<Collider>().Field("size", &BoxCollider::size); }

}  // namespace physics
