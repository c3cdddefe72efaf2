#pragma once
// The Bullet world behind Physics and the colliders: one per process. Colliders join when enabled and
// leave when disabled. A collider without a body is a static Bullet object of its own; the solid
// colliders of a body (on its object and on children without a body of their own) form one compound
// Bullet body, the children's places being the parts' offsets; a body's triggers are carried along as
// objects of their own. Each step brings them to their objects, steps Bullet, writes dynamic poses back
// and turns Bullet's contact manifolds into begin, stay and end events per pair of colliders (the parts
// that touch, not their bodies).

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
// A Rigidbody was enabled or disabled: colliders look for their body again.
void BodiesChanged();
bool InWorld(const Collider* collider);

// The world with every collider where its object is now, ready for a query.
btDiscreteDynamicsWorld& QueryWorld();
btDiscreteDynamicsWorld& BulletWorld();
// The collider behind a Bullet object's part (a compound body's child index, as Bullet reports it),
// whether a query with this mask may see any part of the object, and whether it sees that part.
engine::Ref<Collider> ColliderOf(const btCollisionObject* object, int part);
bool Accepts(const btCollisionObject* object, int layerMask, bool hitTriggers);
bool AcceptsPart(const btCollisionObject* object, int part, int layerMask, bool hitTriggers);

void Step(float dt);
void Sync();
// Empties the world and restores gravity and the layer table.
void Clear();
std::array<uint32_t, 32>& IgnoreTable();  // bit b of entry a: layers a and b do not collide
int ColliderCount();
int PairCount();

}  // namespace physics::detail
