#pragma once
// Makes the colliders of its object a moving body. Dynamic (the default) bodies are moved by the
// simulation, which writes their pose back to the object each fixed step; kinematic ones follow their
// object's transform and push dynamic bodies out of the way. Moving a dynamic body's object by hand
// teleports the body there. Forces and velocities set before the first fixed step are applied then.
// Colliders on child objects without a Rigidbody of their own join the body: its solid colliders form
// one compound shape, each child's place relative to the body being its part's offset. The centre of
// mass stays at the body's origin.

#include "engine/Component.h"
#include "engine/TypeRegistry.h"

#include <glm/glm.hpp>

namespace physics {

enum class ForceMode { Force = 0, Impulse = 1, VelocityChange = 2, Acceleration = 3 };

class Rigidbody : public engine::Component {
 public:
  float mass = 1.0f;
  float drag = 0.0f;
  float angularDrag = 0.05f;
  bool useGravity = true;
  bool isKinematic = false;

  glm::vec3 velocity() const;
  void SetVelocity(const glm::vec3& v);
  glm::vec3 angularVelocity() const;
  void SetAngularVelocity(const glm::vec3& w);

  void AddForce(const glm::vec3& force, ForceMode mode = ForceMode::Force);
  void AddTorque(const glm::vec3& torque, ForceMode mode = ForceMode::Force);
  // A push away from position, falling off linearly to nothing at radius (an impulse when mode says so).
  void AddExplosionForce(float force, const glm::vec3& position, float radius, ForceMode mode = ForceMode::Force);

  void Sleep();
  void WakeUp();
  bool IsSleeping() const;

  static void Reflect(engine::TypeBuilder<Rigidbody>& t);

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  friend struct BodyAccess;
  // What was asked before the body existed, or between steps; applied at the next fixed step.
  glm::vec3 pendingForce_{0.0f}, pendingTorque_{0.0f};
  glm::vec3 pendingImpulse_{0.0f}, pendingAngularImpulse_{0.0f};
  glm::vec3 velocity_{0.0f}, angularVelocity_{0.0f};
  bool velocitySet_ = false, angularVelocitySet_ = false;
  bool sleepRequested_ = false, wakeRequested_ = false;
  bool sleeping_ = false;
};

}  // namespace physics
