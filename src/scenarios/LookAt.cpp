/*
 * Updates its objects' world transforms in LateUpdate. LookAt works out its rotation afresh each
 * time, whereas SimplePositionConstraint measures a ratio once in Awake and only applies it
 * afterwards. Both anchors must therefore be set before Awake; setting them later does not trigger
 * a measurement.
 */
#include "scenarios/LookAt.h"

#include "engine/FieldCodec.h"
#include "engine/Transform.h"
#include "scenarios/ScenarioSupport.h"

#include <glm/gtc/quaternion.hpp>

#include <cmath>

void LookAt::Reflect(engine::TypeBuilder<LookAt>& t) {
  t.Field("target", &LookAt::target)
      .Field("viewPlaneOriented", &LookAt::viewPlaneOriented)
      .Field("rotationOffset", &LookAt::rotationOffset);
}

void LookAt::LateUpdate() {
  engine::SceneObject* t = target.Get();
  if (!t) {
    scenarios::WarnOnce(*this, "LookAt", "target is not set");
    return;
  }
  glm::quat facing = t->transform().rotation();
  if (!viewPlaneOriented) {
    const glm::vec3 d = t->transform().position() - transform().position();
    if (glm::length(d) < 1e-6f) return;  // standing on the target: no direction to face
    const glm::vec3 dir = glm::normalize(d);
    // An up vector parallel to the view direction gives no usable rotation, so within about 2.6
    // degrees of vertical the z axis takes its place.
    const glm::vec3 up = std::abs(dir.y) > 0.999f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
    facing = glm::quatLookAtLH(dir, up);
  }
  // The offset is multiplied on the right, so it turns about the axes of the facing rotation and
  // not the world's.
  transform().SetRotation(facing * engine::EulerToQuat(rotationOffset));
}

void SimplePositionConstraint::Reflect(engine::TypeBuilder<SimplePositionConstraint>& t) {
  t.Field("anchorA", &SimplePositionConstraint::anchorA).Field("anchorB", &SimplePositionConstraint::anchorB);
}

void SimplePositionConstraint::Awake() {
  engine::SceneObject* a = anchorA.Get();
  engine::SceneObject* b = anchorB.Get();
  if (!a || !b) return;
  const glm::vec3 pa = a->transform().position(), ab = b->transform().position() - pa;
  const float len2 = glm::dot(ab, ab);
  // Projects the object onto the line from A to B: with anchors at x = 0 and 10 and the object at
  // (3, 2, 0) the ratio is 30 / 100 = 0.3, and the sideways 2 is dropped. It is not clamped, so a
  // place beyond an anchor is kept; coinciding anchors give 0, which is A.
  ratio_ = len2 > 1e-12f ? glm::dot(transform().position() - pa, ab) / len2 : 0.0f;
  measured_ = true;
}

void SimplePositionConstraint::LateUpdate() {
  if (!measured_) {
    scenarios::WarnOnce(*this, "SimplePositionConstraint", "anchorA and anchorB must be set when it is created");
    return;
  }
  engine::SceneObject* a = anchorA.Get();
  engine::SceneObject* b = anchorB.Get();
  if (!a || !b) return;
  const glm::vec3 pa = a->transform().position();
  transform().SetPosition(pa + (b->transform().position() - pa) * ratio_);
}
