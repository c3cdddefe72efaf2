/*
 * Adds the collider to the physics world when enabled, takes it out when disabled, and finds the
 * body it belongs to.
 */
#include "physics/Collider.h"

#include "engine/FieldCodec.h"
#include "engine/SceneObject.h"
#include "physics/Rigidbody.h"
#include "physics/detail/PhysicsWorld.h"

namespace physics {

// Searches the collider's own object first, then each parent; a disabled body is passed over for
// one higher up, and null means none was found.
Rigidbody* Collider::attachedRigidbody() const {
  for (engine::SceneObject* o = &gameObject(); o; o = o->parent()) {
    for (Rigidbody* body : o->GetComponents<Rigidbody>()) {
      if (body->enabled()) return body;
    }
  }
  return nullptr;
}

bool Collider::inWorld() const { return detail::InWorld(this); }

void Collider::OnEnable() { detail::AddCollider(this); }
void Collider::OnDisable() { detail::RemoveCollider(this); }

void Collider::Reflect(engine::TypeBuilder<Collider>& t) {
  t.Field("isTrigger", &Collider::isTrigger)
      .Field("center", &Collider::center)
      .Field("friction", &Collider::friction)
      .Field("bounciness", &Collider::bounciness);
}

}  // namespace physics
