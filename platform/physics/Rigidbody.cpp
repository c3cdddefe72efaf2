/*
 * Collects what callers ask of a body instead of acting on Bullet directly. Requests wait as sums
 * and flags until the world next syncs a dynamic body, which applies and clears them; after the
 * step the world writes velocities and sleep state back. This lets the methods work before a
 * Bullet body exists.
 */
#include "physics/Rigidbody.h"

#include "engine/FieldCodec.h"
#include "engine/Log.h"
#include "engine/SceneObject.h"
#include "physics/detail/PhysicsWorld.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace physics {
namespace {

// A NaN pushed into the simulation would spread to every body it touches; such calls are refused.
bool Usable(const Rigidbody& body, const char* operation, const glm::vec3& v) {
  if (std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z)) return true;
  engine::Log::Error("Rigidbody on '" + body.gameObject().name() + "': " + operation + " with (" + std::to_string(v.x) +
                     ", " + std::to_string(v.y) + ", " + std::to_string(v.z) + ") is not a finite vector; ignored");
  return false;
}

}  // namespace

glm::vec3 Rigidbody::velocity() const { return velocity_; }
void Rigidbody::SetVelocity(const glm::vec3& v) {
  if (!Usable(*this, "SetVelocity", v)) return;
  velocity_ = v;
  // The field also holds values read back from Bullet; the flag marks this one as a request to
  // apply.
  velocitySet_ = true;
}
glm::vec3 Rigidbody::angularVelocity() const { return angularVelocity_; }
void Rigidbody::SetAngularVelocity(const glm::vec3& w) {
  if (!Usable(*this, "SetAngularVelocity", w)) return;
  angularVelocity_ = w;
  angularVelocitySet_ = true;
}

// Mass is multiplied in for the modes that ignore it, because Bullet divides by it again:
// VelocityChange 3 on mass 2 stores impulse 6, which changes the speed by 3. Calls add up until
// applied.
void Rigidbody::AddForce(const glm::vec3& force, ForceMode mode) {
  if (!Usable(*this, "AddForce", force)) return;
  switch (mode) {
    case ForceMode::Force: pendingForce_ += force; break;
    case ForceMode::Acceleration: pendingForce_ += force * mass; break;
    case ForceMode::Impulse: pendingImpulse_ += force; break;
    case ForceMode::VelocityChange: pendingImpulse_ += force * mass; break;
  }
  wakeRequested_ = true;
}

void Rigidbody::AddTorque(const glm::vec3& torque, ForceMode mode) {
  if (!Usable(*this, "AddTorque", torque)) return;
  // Torque modes scale by mass only; the world turns them into spin with the body's inertia.
  switch (mode) {
    case ForceMode::Force: pendingTorque_ += torque; break;
    case ForceMode::Acceleration: pendingTorque_ += torque * mass; break;
    case ForceMode::Impulse: pendingAngularImpulse_ += torque; break;
    case ForceMode::VelocityChange: pendingAngularImpulse_ += torque * mass; break;
  }
  wakeRequested_ = true;
}

void Rigidbody::AddExplosionForce(float force, const glm::vec3& position, float radius, ForceMode mode) {
  const glm::vec3 offset = transform().position() - position;
  const float distance = glm::length(offset);
  // The negated test also refuses a NaN radius.
  if (!(radius > 0.0f) || distance > radius) return;
  // At the very centre there is no direction to normalise, so the push goes up.
  const glm::vec3 direction = distance > 1e-6f ? offset / distance : glm::vec3(0.0f, 1.0f, 0.0f);
  // With force 100 and radius 10, a body 2.5 away gets 75.
  AddForce(direction * force * (1.0f - distance / radius), mode);
}

// Sleep and WakeUp clear each other's request, so the later call wins.
void Rigidbody::Sleep() {
  sleepRequested_ = true;
  wakeRequested_ = false;
}
void Rigidbody::WakeUp() {
  wakeRequested_ = true;
  sleepRequested_ = false;
}
// Pending requests count at once, before a step confirms them.
bool Rigidbody::IsSleeping() const { return sleepRequested_ || (sleeping_ && !wakeRequested_); }

// Only raises the world's generation count; colliders look for their nearest body again at the
// next sync.
void Rigidbody::OnEnable() { detail::BodiesChanged(); }
void Rigidbody::OnDisable() { detail::BodiesChanged(); }

void Rigidbody::Reflect(engine::TypeBuilder<Rigidbody>& t) {
  t.Field("mass", &Rigidbody::mass)
      .Field("drag", &Rigidbody::drag)
      .Field("angularDrag", &Rigidbody::angularDrag)
      .Field("useGravity", &Rigidbody::useGravity)
      .Field("isKinematic", &Rigidbody::isKinematic);
}

}  // namespace physics
