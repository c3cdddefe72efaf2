#include "engine/Transform.h"

#include "engine/SceneObject.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/matrix_decompose.hpp>

#include <algorithm>
#include <cmath>

namespace engine {

glm::quat EulerToQuat(const glm::vec3& e) {
  const glm::quat qx = glm::angleAxis(glm::radians(e.x), glm::vec3(1, 0, 0));
  const glm::quat qy = glm::angleAxis(glm::radians(e.y), glm::vec3(0, 1, 0));
  const glm::quat qz = glm::angleAxis(glm::radians(e.z), glm::vec3(0, 0, 1));
  return qy * qx * qz;
}

glm::vec3 QuatToEuler(const glm::quat& q) {
  // Rotation matrix of R = Ry * Rx * Rz; read the angles back from its entries.
  const glm::mat3 m = glm::mat3_cast(glm::normalize(q));
  // glm is column-major: m[col][row].
  const float r12 = m[2][1];  // row 1, col 2 = -sin(x)
  // cos(x) from the rest of that column rather than asin: asin loses the angle near ±90°, and a
  // wide lock band folded a real roll into the yaw there.
  const float cx = std::sqrt(m[2][0] * m[2][0] + m[2][2] * m[2][2]);
  float x = std::atan2(-r12, cx);
  float y, z;
  // Below this the yaw and roll read from near-zero entries are float noise; folding the roll into
  // the yaw is then the smaller error.
  if (cx > 2e-4f) {
    y = std::atan2(m[2][0], m[2][2]);
    z = std::atan2(m[0][1], m[1][1]);
  } else {
    // Gimbal lock: fold the roll into the yaw.
    y = std::atan2(-m[0][2], m[0][0]);
    z = 0.0f;
  }
  auto wrap = [](float radians) {
    float d = glm::degrees(radians);
    d = std::fmod(d, 360.0f);
    if (d < 0) d += 360.0f;
    if (d >= 359.9995f) d = 0.0f;
    return d;
  };
  return {wrap(x), wrap(y), wrap(z)};
}

glm::mat4 Transform::localMatrix() const {
  return glm::translate(glm::mat4(1.0f), localTranslation()) * glm::mat4_cast(localRotation) *
         glm::scale(glm::mat4(1.0f), localScale);
}

glm::mat4 Transform::localToWorldMatrix() const {
  const glm::mat4 local = localMatrix();
  return parent() ? parent()->localToWorldMatrix() * local : local;
}

glm::vec3 Transform::position() const {
  return parent() ? glm::vec3(parent()->localToWorldMatrix() * glm::vec4(localTranslation(), 1.0f)) : localTranslation();
}

void Transform::SetPosition(const glm::vec3& world) {
  const glm::vec3 offset = localTranslation() - localPosition;
  localPosition = (parent() ? glm::vec3(parent()->worldToLocalMatrix() * glm::vec4(world, 1.0f)) : world) - offset;
}

glm::quat Transform::rotation() const { return parent() ? parent()->rotation() * localRotation : localRotation; }

void Transform::SetRotation(const glm::quat& world) {
  localRotation = parent() ? glm::inverse(parent()->rotation()) * world : world;
}

glm::vec3 Transform::lossyScale() const {
  if (!parent()) return localScale;
  // The world scale along the object's own axes: the diagonal of rotation⁻¹ · (rotation and scale).
  // With a rotated child under a non-uniformly scaled parent the parent's scale lands on other axes.
  const glm::mat3 world(localToWorldMatrix());
  const glm::mat3 unrotated = glm::transpose(glm::mat3_cast(glm::normalize(rotation()))) * world;
  return {unrotated[0][0], unrotated[1][1], unrotated[2][2]};
}

void Transform::Rotate(const glm::vec3& euler, Space space) {
  const glm::quat delta = EulerToQuat(euler);
  if (space == Space::Self) {
    localRotation = glm::normalize(localRotation * delta);
  } else {
    SetRotation(glm::normalize(delta * rotation()));
  }
}

void Transform::Translate(const glm::vec3& delta, Space space) {
  if (space == Space::Self) {
    SetPosition(position() + rotation() * delta);
  } else {
    SetPosition(position() + delta);
  }
}

void Transform::LookAt(const glm::vec3& target, const glm::vec3& worldUp) {
  glm::vec3 dir = target - position();
  if (glm::length(dir) < 1e-6f) return;
  dir = glm::normalize(dir);
  glm::vec3 up = worldUp;
  // Looking along the up direction (or with no up at all) leaves the roll open: lean towards the
  // world axis that is furthest from the view direction instead.
  if (glm::length(up) < 1e-6f || std::abs(glm::dot(dir, glm::normalize(up))) > 0.9999f) {
    up = std::abs(dir.z) < 0.9f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
  }
  // Left-handed basis: right = up x forward.
  const glm::vec3 right = glm::normalize(glm::cross(up, dir));
  const glm::vec3 newUp = glm::cross(dir, right);
  glm::mat3 basis(right, newUp, dir);
  SetRotation(glm::quat_cast(basis));
}

glm::vec3 Transform::TransformPoint(const glm::vec3& local) const {
  return glm::vec3(localToWorldMatrix() * glm::vec4(local, 1.0f));
}

glm::vec3 Transform::InverseTransformPoint(const glm::vec3& world) const {
  return glm::vec3(worldToLocalMatrix() * glm::vec4(world, 1.0f));
}

void Transform::SetParent(Transform* newParent, bool keepWorld) {
  if (newParent == parent() || newParent == this) return;
  if (newParent && newParent->IsChildOf(this)) return;  // would form a cycle
  const glm::vec3 worldPos = position();
  const glm::quat worldRot = rotation();
  const glm::vec3 worldScale = lossyScale();
  owner_.Reparent(newParent ? &newParent->gameObject() : nullptr);
  if (keepWorld) {
    SetPosition(worldPos);
    SetRotation(worldRot);
    if (Transform* p = parent()) {
      // The new parent's scale as seen along this object's axes; each axis keeps its world length.
      const glm::mat3 seen = glm::transpose(glm::mat3_cast(glm::normalize(rotation()))) *
                             glm::mat3(p->localToWorldMatrix()) * glm::mat3_cast(glm::normalize(localRotation));
      for (int i = 0; i < 3; ++i) {
        localScale[i] = std::abs(seen[i][i]) > 1e-12f ? worldScale[i] / seen[i][i] : worldScale[i];
      }
    } else {
      localScale = worldScale;
    }
  }
}

Transform* Transform::parent() const {
  SceneObject* p = owner_.parent();
  return p ? &p->transform() : nullptr;
}

size_t Transform::childCount() const { return owner_.children().size(); }

Transform* Transform::GetChild(size_t index) const {
  const auto& list = owner_.children();
  return index < list.size() ? &list[index]->transform() : nullptr;
}

size_t Transform::GetSiblingIndex() const { return owner_.SiblingIndex(); }

void Transform::SetSiblingIndex(size_t index) { owner_.SetSiblingIndex(index); }

bool Transform::IsChildOf(const Transform* other) const {
  for (const Transform* t = this; t; t = t->parent()) {
    if (t == other) return true;
  }
  return false;
}

glm::vec3 RectTransform::localTranslation() const {
  const Transform* parentTransform = parent();
  const RectTransform* p = parentTransform ? parentTransform->AsRect() : nullptr;
  if (!p) return localPosition;
  const glm::vec2 parentSize = p->rectSize();
  const glm::vec2 parentMin = -p->pivot * parentSize;
  const glm::vec2 anchorPoint = parentMin + parentSize * glm::mix(anchorMin, anchorMax, pivot);
  return localPosition + glm::vec3(anchorPoint + anchoredPosition, 0.0f);
}

Rect RectTransform::rect() const {
  const glm::vec2 size = rectSize();
  return Rect{-pivot * size, size};
}

std::array<glm::vec3, 4> RectTransform::GetWorldCorners() const {
  const Rect r = rect();
  const glm::mat4 m = localToWorldMatrix();
  const glm::vec2 lo = r.min, hi = r.min + r.size;
  return {glm::vec3(m * glm::vec4(lo.x, lo.y, 0, 1)), glm::vec3(m * glm::vec4(lo.x, hi.y, 0, 1)),
          glm::vec3(m * glm::vec4(hi.x, hi.y, 0, 1)), glm::vec3(m * glm::vec4(hi.x, lo.y, 0, 1))};
}

glm::vec2 RectTransform::rectSize() const {
  glm::vec2 parentSize(0.0f);
  const Transform* parentTransform = parent();
  if (const RectTransform* p = parentTransform ? parentTransform->AsRect() : nullptr) parentSize = p->rectSize();
  return sizeDelta + (anchorMax - anchorMin) * parentSize;
}

}  // namespace engine
