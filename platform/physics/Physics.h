#pragma once
// The physics world: one per process, stepped once per fixed step of the frame loop (after the AR
// frame and Start, before Update) once RegisterPhysicsTypes() has run. Queries see every collider where
// its object is now, also between steps. Layers are the objects' layers (0-31); pairs of layers can be
// told not to collide, and every query takes a layer mask.

#include "physics/Contacts.h"

#include <glm/glm.hpp>

#include <limits>
#include <vector>

namespace engine {
struct Ray;
}

namespace physics {

// Queries hit every layer but "Ignore Raycast" (2) unless told otherwise.
inline constexpr int kIgnoreRaycastLayer = 2;
inline constexpr int kDefaultRaycastLayers = ~(1 << kIgnoreRaycastLayer);
inline constexpr float kInfinity = std::numeric_limits<float>::infinity();

class Physics {
 public:
  static glm::vec3 gravity();
  static void SetGravity(const glm::vec3& gravity);

  static void IgnoreLayerCollision(int layerA, int layerB, bool ignore = true);
  static bool GetIgnoreLayerCollision(int layerA, int layerB);

  // The nearest collider along the ray within maxDistance; triggers count unless hitTriggers is false.
  static bool Raycast(const engine::Ray& ray, RaycastHit& hit, float maxDistance = kInfinity,
                      int layerMask = kDefaultRaycastLayers, bool hitTriggers = true);
  static bool Raycast(const glm::vec3& origin, const glm::vec3& direction, RaycastHit& hit,
                      float maxDistance = kInfinity, int layerMask = kDefaultRaycastLayers, bool hitTriggers = true);
  // Every collider along the ray, nearest first.
  static std::vector<RaycastHit> RaycastAll(const engine::Ray& ray, float maxDistance = kInfinity,
                                            int layerMask = kDefaultRaycastLayers, bool hitTriggers = true);
  // A sphere swept along the ray; the first collider it touches. A collider the sphere already overlaps
  // at the start is hit at distance 0.
  static bool SphereCast(const engine::Ray& ray, float radius, RaycastHit& hit, float maxDistance = kInfinity,
                         int layerMask = kDefaultRaycastLayers, bool hitTriggers = true);

  // One fixed step of dt seconds; the frame loop calls it, tests and benchmarks may too.
  static void Simulate(float dt);
  // Moves every collider to where its object is now (queries and steps do it by themselves).
  static void SyncTransforms();

  // Colliders in the world, and touching pairs, for tests and the developer overlay.
  static int colliderCount();
  static int contactPairCount();

  // Plugs the world into the frame loop (once per process).
  static void Install();
  // Empties the world and restores gravity and the layer table (tests).
  static void Reset();
};

}  // namespace physics
