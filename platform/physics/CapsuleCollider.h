#pragma once
// A capsule along one axis of the object (direction 0 = x, 1 = y, 2 = z); height is the full length with
// both caps, so a height below twice the radius gives a sphere.

#include "physics/Collider.h"

namespace physics {

class CapsuleCollider : public Collider {
 public:
  float radius = 0.5f;
  float height = 2.0f;
  int direction = 1;
  ColliderKind kind() const override { return ColliderKind::Capsule; }
  static void Reflect(engine::TypeBuilder<CapsuleCollider>& t);
};

}  // namespace physics
