#pragma once
// What contact and trigger events and queries report. A component that also derives from
// ContactListener gets the events of the colliders on its own object: for every pair of colliders that
// touch, one Enter when the touch begins, a Stay on every fixed step while it lasts and one Exit when it
// ends (also when either collider is disabled or destroyed). Triggers report the same way through the
// trigger handlers. Events are delivered after the step, so handlers may move, disable or destroy anything.

#include "engine/Object.h"
#include "engine/SceneObject.h"

#include <glm/glm.hpp>

#include <vector>

namespace physics {

class Collider;
class Rigidbody;

struct ContactPoint {
  glm::vec3 point{0.0f};   // in the world, halfway between the two surfaces
  glm::vec3 normal{0.0f};  // from the other collider towards this one
  float separation = 0.0f;  // negative while the shapes overlap
};

struct Collision {
  engine::Ref<Collider> thisCollider;
  engine::Ref<Collider> collider;  // the other one
  engine::Ref<engine::SceneObject> gameObject;  // the other collider's object
  engine::Ref<Rigidbody> rigidbody;  // the other collider's body, if it has one
  // The other body's velocity minus this one's, as they met (for Enter: just before the step that
  // brought them together). Its length is the speed of the impact.
  glm::vec3 relativeVelocity{0.0f};
  std::vector<ContactPoint> contacts;  // empty on Exit
};

struct RaycastHit {
  engine::Ref<Collider> collider;
  glm::vec3 point{0.0f};
  glm::vec3 normal{0.0f};
  float distance = 0.0f;
  Collider* Get() const;
  engine::SceneObject* gameObject() const;
};

class ContactListener {
 public:
  virtual ~ContactListener() = default;
  virtual void OnCollisionEnter(const Collision& /*collision*/) {}
  virtual void OnCollisionStay(const Collision& /*collision*/) {}
  virtual void OnCollisionExit(const Collision& /*collision*/) {}
  virtual void OnTriggerEnter(const Collision& /*other*/) {}
  virtual void OnTriggerStay(const Collision& /*other*/) {}
  virtual void OnTriggerExit(const Collision& /*other*/) {}
};

}  // namespace physics
