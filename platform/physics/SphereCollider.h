#pragma once
// A sphere around the collider's centre; the radius scales with the largest axis of the world scale.

#include "physics/Collider.h"

namespace physics {

class SphereCollider : public Collider {
 public:
  float radius = 0.5f;
  ColliderKind kind() const override { return ColliderKind::Sphere; }
  static void Reflect(engine::TypeBuilder<SphereCollider>& t);
};

}  // namespace physics
