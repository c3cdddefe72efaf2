#pragma once
// Base of the colliders. A collider takes part in physics while it is enabled on an active object: with a
// Rigidbody on the same object or above it (the nearest) it shapes that body (dynamic or kinematic),
// without one it is a static collider that follows its object wherever the object is moved (a page moved
// by tracking carries its colliders along). A trigger reports overlaps instead of pushing things apart. The shape scales with the
// object's world scale; a shape with bad sizes (not finite, negative) is logged once and left out.

#include "engine/Component.h"
#include "engine/TypeRegistry.h"

#include <glm/glm.hpp>

namespace physics {

class Rigidbody;

enum class ColliderKind { Box, Sphere, Capsule, Mesh };

class Collider : public engine::Component {
 public:
  bool isTrigger = false;
  glm::vec3 center{0.0f};  // offset of the shape from the object, in the object's space
  float friction = 0.5f;
  float bounciness = 0.0f;

  virtual ColliderKind kind() const = 0;
  // The enabled Rigidbody the collider belongs to (on its object or the nearest above), or null (static).
  Rigidbody* attachedRigidbody() const;
  // Whether the physics world holds this collider's shape (false while its sizes are bad).
  bool inWorld() const;

  static void Reflect(engine::TypeBuilder<Collider>& t);

 protected:
  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace physics
