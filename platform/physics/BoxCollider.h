#pragma once
// A box of the given size (full edge lengths in the object's space) around the collider's centre.

#include "physics/Collider.h"

namespace physics {

class BoxCollider : public Collider {
 public:
  glm::vec3 size{1.0f};
  ColliderKind kind() const override { return ColliderKind::Box; }
  static void Reflect(engine::TypeBuilder<BoxCollider>& t);
};

}  // namespace physics
