#pragma once
// The Bullet world behind Physics and the colliders: one per process. Colliders join when enabled and
// leave when disabled; each step brings them to their objects, steps Bullet, writes dynamic poses back
// and turns Bullet's contact manifolds into begin, stay and end events per pair of colliders.

#include "engine/Object.h"

#include <array>
#include <cstdint>

class btCollisionObject;
class btDiscreteDynamicsWorld;

namespace physics {
class Collider;
}

namespace physics::detail {

void AddCollider(Collider* collider);
void RemoveCollider(Collider* collider);
bool InWorld(const Collider* collider);

// The world with every collider where its object is now, ready for a query.
btDiscreteDynamicsWorld& QueryWorld();
btDiscreteDynamicsWorld& BulletWorld();
// The collider a Bullet object stands for, and whether a query with this mask sees it.
engine::Ref<Collider> ColliderOf(const btCollisionObject* object);
bool Accepts(const btCollisionObject* object, int layerMask, bool hitTriggers);

void Step(float dt);
void Sync();
// Empties the world and restores gravity and the layer table.
void Clear();
std::array<uint32_t, 32>& IgnoreTable();  // bit b of entry a: layers a and b do not collide
int ColliderCount();
int PairCount();

}  // namespace physics::detail
