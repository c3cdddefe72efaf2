/*
 * Answers ray and sphere queries against the Bullet world and passes settings and steps on to it.
 * A query checks its input, gets the world through QueryWorld, which first moves colliders to
 * their objects, and runs a Bullet test with a callback. The callback filters twice, by whole
 * Bullet object and then by the part that was hit, since one compound body can hold parts on
 * different layers. The part index it keeps leads back to the collider.
 */
#include "physics/Physics.h"

#include "engine/Camera.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/SceneObject.h"
#include "engine/Time.h"
#include "physics/Collider.h"
#include "physics/detail/BulletMath.h"
#include "physics/detail/PhysicsWorld.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace physics {
namespace {

using detail::Bt;
using detail::Finite;
using detail::Glm;
using detail::Text;

// Bullet names the child of a compound body it hit by its index in the shape info (-1: not a compound).
int PartOf(const btCollisionWorld::LocalShapeInfo* info) { return info ? info->m_triangleIndex : -1; }

struct ClosestRay : btCollisionWorld::ClosestRayResultCallback {
  ClosestRay(const btVector3& from, const btVector3& to, int mask, bool triggers)
      : ClosestRayResultCallback(from, to), layerMask(mask), hitTriggers(triggers) {}
  // Passes an object when at least one of its parts is wanted, so unwanted parts still reach
  // addSingleResult. Bullet's own filter groups are not consulted.
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    return detail::Accepts(static_cast<btCollisionObject*>(proxy->m_clientObject), layerMask, hitTriggers);
  }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    const int part = PartOf(r.m_localShapeInfo);
    // Returning the unchanged fraction leaves the ray at its current length, so a refused part
    // hides nothing behind it.
    if (!detail::AcceptsPart(r.m_collisionObject, part, layerMask, hitTriggers)) return m_closestHitFraction;
    // Bullet reports a hit here only when it is no farther than the closest so far, so the last
    // part stored belongs to the final hit.
    hitPart = part;
    return ClosestRayResultCallback::addSingleResult(r, normalInWorldSpace);
  }
  int layerMask;
  bool hitTriggers;
  int hitPart = -1;
};

struct AllRays : btCollisionWorld::AllHitsRayResultCallback {
  AllRays(const btVector3& from, const btVector3& to, int mask, bool triggers)
      : AllHitsRayResultCallback(from, to), layerMask(mask), hitTriggers(triggers) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    return detail::Accepts(static_cast<btCollisionObject*>(proxy->m_clientObject), layerMask, hitTriggers);
  }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    const int part = PartOf(r.m_localShapeInfo);
    if (!detail::AcceptsPart(r.m_collisionObject, part, layerMask, hitTriggers)) return m_closestHitFraction;
    // The base class appends one entry per hit to its own arrays, so index i must mean the same
    // hit here. Pushing before the filter above would shift them apart.
    parts.push_back(part);
    return AllHitsRayResultCallback::addSingleResult(r, normalInWorldSpace);
  }
  int layerMask;
  bool hitTriggers;
  std::vector<int> parts;
};

struct ClosestSweep : btCollisionWorld::ClosestConvexResultCallback {
  ClosestSweep(const btVector3& from, const btVector3& to, int mask, bool triggers)
      : ClosestConvexResultCallback(from, to), layerMask(mask), hitTriggers(triggers) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    return detail::Accepts(static_cast<btCollisionObject*>(proxy->m_clientObject), layerMask, hitTriggers);
  }
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
    const int part = PartOf(r.m_localShapeInfo);
    if (!detail::AcceptsPart(r.m_hitCollisionObject, part, layerMask, hitTriggers)) return m_closestHitFraction;
    hitPart = part;
    return ClosestConvexResultCallback::addSingleResult(r, normalInWorldSpace);
  }
  int layerMask;
  bool hitTriggers;
  int hitPart = -1;
};

btVector3 RayEnd(const engine::Ray& ray, float maxDistance, float* length) {
  // Bullet works in floats; an endless ray is a very long one.
  *length = std::isfinite(maxDistance) ? maxDistance : 1e5f;
  return Bt(ray.origin + glm::normalize(ray.direction) * *length);
}

// The length check keeps RayEnd from normalising a zero vector. A NaN maxDistance fails the
// comparison, while infinity passes and is replaced in RayEnd.
bool RayUsable(const engine::Ray& ray, float maxDistance) {
  return Finite(ray.origin) && Finite(ray.direction) && glm::length(ray.direction) > 1e-12f && maxDistance > 0.0f;
}

}  // namespace

Collider* RaycastHit::Get() const { return collider.Get(); }

// Null when the reference no longer resolves, so code that keeps a hit for later must check the
// result.
engine::SceneObject* RaycastHit::gameObject() const {
  Collider* c = collider.Get();
  return c ? &c->gameObject() : nullptr;
}

// Goes through BulletWorld, not QueryWorld: gravity does not depend on where colliders are, so no
// sync is needed.
glm::vec3 Physics::gravity() { return Glm(detail::BulletWorld().getGravity()); }
void Physics::SetGravity(const glm::vec3& gravity) {
  if (!Finite(gravity)) {
    engine::Log::Error("Physics::SetGravity(): gravity " + Text(gravity) + " is not a finite vector; kept the old one");
    return;
  }
  detail::BulletWorld().setGravity(Bt(gravity));
}

void Physics::IgnoreLayerCollision(int layerA, int layerB, bool ignore) {
  if (layerA < 0 || layerA > 31 || layerB < 0 || layerB > 31) {
    engine::Log::Error("Physics::IgnoreLayerCollision(): layers must be 0 to 31");
    return;
  }
  // One 32-bit row per layer. The broadphase filter reads only the row of the first object it is
  // given, so both rows must agree: ignoring layers 3 and 5 sets bit 5 in row 3 and bit 3 in row
  // 5.
  auto& table = detail::IgnoreTable();
  const auto a = static_cast<size_t>(layerA), b = static_cast<size_t>(layerB);
  if (ignore) {
    table[a] |= 1u << layerB;
    table[b] |= 1u << layerA;
  } else {
    table[a] &= ~(1u << layerB);
    table[b] &= ~(1u << layerA);
  }
}

// A layer out of range gives false without a log line, unlike the setter.
bool Physics::GetIgnoreLayerCollision(int layerA, int layerB) {
  if (layerA < 0 || layerA > 31 || layerB < 0 || layerB > 31) return false;
  return (detail::IgnoreTable()[static_cast<size_t>(layerA)] >> layerB) & 1u;
}

// The hit is written only on success; after false it still holds whatever the caller had in it.
bool Physics::Raycast(const engine::Ray& ray, RaycastHit& hit, float maxDistance, int layerMask, bool hitTriggers) {
  if (!RayUsable(ray, maxDistance)) return false;
  btDiscreteDynamicsWorld& world = detail::QueryWorld();
  float length = 0.0f;
  const btVector3 from = Bt(ray.origin), to = RayEnd(ray, maxDistance, &length);
  ClosestRay cb(from, to, layerMask, hitTriggers);
  world.rayTest(from, to, cb);
  if (!cb.hasHit()) return false;
  hit.collider = detail::ColliderOf(cb.m_collisionObject, cb.hitPart);
  hit.point = Glm(cb.m_hitPointWorld);
  hit.normal = glm::normalize(Glm(cb.m_hitNormalWorld));
  hit.distance = cb.m_closestHitFraction * length;
  return true;
}

// Leaves all checks to the other overload; the direction need not have unit length.
bool Physics::Raycast(const glm::vec3& origin, const glm::vec3& direction, RaycastHit& hit, float maxDistance,
                      int layerMask, bool hitTriggers) {
  engine::Ray ray;
  ray.origin = origin;
  ray.direction = direction;
  return Raycast(ray, hit, maxDistance, layerMask, hitTriggers);
}

std::vector<RaycastHit> Physics::RaycastAll(const engine::Ray& ray, float maxDistance, int layerMask, bool hitTriggers) {
  std::vector<RaycastHit> hits;
  if (!RayUsable(ray, maxDistance)) return hits;
  btDiscreteDynamicsWorld& world = detail::QueryWorld();
  float length = 0.0f;
  const btVector3 from = Bt(ray.origin), to = RayEnd(ray, maxDistance, &length);
  AllRays cb(from, to, layerMask, hitTriggers);
  world.rayTest(from, to, cb);
  for (int i = 0; i < cb.m_collisionObjects.size(); ++i) {
    RaycastHit h;
    h.collider = detail::ColliderOf(cb.m_collisionObjects[i], cb.parts[static_cast<size_t>(i)]);
    h.point = Glm(cb.m_hitPointWorld[i]);
    h.normal = glm::normalize(Glm(cb.m_hitNormalWorld[i]));
    h.distance = cb.m_hitFractions[i] * length;
    hits.push_back(h);
  }
  // Bullet reports hits in the order it visits objects, not by distance. The stable sort keeps
  // that order among equal distances.
  std::stable_sort(hits.begin(), hits.end(), [](const RaycastHit& a, const RaycastHit& b) { return a.distance < b.distance; });
  return hits;
}

bool Physics::SphereCast(const engine::Ray& ray, float radius, RaycastHit& hit, float maxDistance, int layerMask,
                         bool hitTriggers) {
  if (!RayUsable(ray, maxDistance) || !Finite(radius) || radius <= 0.0f) return false;
  btDiscreteDynamicsWorld& world = detail::QueryWorld();
  float length = 0.0f;
  const btVector3 to = RayEnd(ray, maxDistance, &length);
  btSphereShape sphere(radius);
  // Both rotations are the identity, so the sweep is a pure move of the centre from the origin to
  // the ray's end.
  btTransform start(btQuaternion::getIdentity(), Bt(ray.origin)), end(btQuaternion::getIdentity(), to);
  ClosestSweep cb(start.getOrigin(), end.getOrigin(), layerMask, hitTriggers);
  world.convexSweepTest(&sphere, start, end, cb);
  if (!cb.hasHit()) return false;
  hit.collider = detail::ColliderOf(cb.m_hitCollisionObject, cb.hitPart);
  hit.point = Glm(cb.m_hitPointWorld);
  hit.normal = glm::normalize(Glm(cb.m_hitNormalWorld));
  // This is how far the sphere's centre travelled, not the distance to hit.point: a sphere of
  // radius 0.5 sent straight at a wall 10 away reports about 9.5.
  hit.distance = cb.m_closestHitFraction * length;
  return true;
}

void Physics::Simulate(float dt) { detail::Step(dt); }
void Physics::SyncTransforms() { detail::Sync(); }
int Physics::colliderCount() { return detail::ColliderCount(); }
int Physics::contactPairCount() { return detail::PairCount(); }

void Physics::Install() {
  // The static's initialiser runs once per process, so repeated calls do not add a second step to
  // each fixed phase.
  static const bool installed = [] {
    // The step length is read on each run, so a later change of the fixed delta time takes effect.
    engine::Engine::AddFacilityStep(engine::FramePhase::Fixed, [] { detail::Step(engine::Time::fixedDeltaTime()); });
    return true;
  }();
  (void)installed;
}

// Colliders that are still alive are dropped too and come back only when they are added again. The
// installed frame step stays.
void Physics::Reset() {
  detail::Clear();
}

}  // namespace physics
