#pragma once
// What the components tell the world: a collider joins when enabled and leaves when disabled.

namespace physics {
class Collider;
}

namespace physics::detail {

void AddCollider(Collider* collider);
void RemoveCollider(Collider* collider);
bool InWorld(const Collider* collider);

}  // namespace physics::detail
