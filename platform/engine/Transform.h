#pragma once
// Position, rotation and scale of a scene object relative to its parent.
// Conventions: left-handed, Y up, Z forward; Euler angles in degrees, applied about Z, then X, then Y.

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <array>

namespace engine {

class SceneObject;
class RectTransform;

enum class Space { Self, World };

// Builds the rotation for Euler angles (degrees) in the engine's Z, X, Y order.
glm::quat EulerToQuat(const glm::vec3& eulerDegrees);
// Inverse of EulerToQuat; each angle in [0, 360).
glm::vec3 QuatToEuler(const glm::quat& rotation);

class Transform {
 public:
  explicit Transform(SceneObject& owner) : owner_(owner) {}
  virtual ~Transform() = default;
  Transform(const Transform&) = delete;
  Transform& operator=(const Transform&) = delete;

  SceneObject& gameObject() const { return owner_; }
  Transform* parent() const;
  size_t childCount() const;
  Transform* GetChild(size_t index) const;

  glm::vec3 localPosition{0.0f};
  glm::quat localRotation{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 localScale{1.0f};

  glm::vec3 localEulerAngles() const { return QuatToEuler(localRotation); }
  void SetLocalEulerAngles(const glm::vec3& euler) { localRotation = EulerToQuat(euler); }

  glm::mat4 localToWorldMatrix() const;
  // Local space to the parent's space.
  glm::mat4 localMatrix() const;
  glm::mat4 worldToLocalMatrix() const { return glm::inverse(localToWorldMatrix()); }
  glm::vec3 position() const;
  void SetPosition(const glm::vec3& world);
  glm::quat rotation() const;
  void SetRotation(const glm::quat& world);
  glm::vec3 eulerAngles() const { return QuatToEuler(rotation()); }
  glm::vec3 lossyScale() const;

  glm::vec3 forward() const { return rotation() * glm::vec3(0, 0, 1); }
  glm::vec3 up() const { return rotation() * glm::vec3(0, 1, 0); }
  glm::vec3 right() const { return rotation() * glm::vec3(1, 0, 0); }

  void Rotate(const glm::vec3& eulerDegrees, Space space = Space::Self);
  void Translate(const glm::vec3& delta, Space space = Space::Self);
  // Turns so forward points at the target and up leans toward worldUp.
  void LookAt(const glm::vec3& target, const glm::vec3& worldUp = glm::vec3(0, 1, 0));
  glm::vec3 TransformPoint(const glm::vec3& local) const;
  glm::vec3 InverseTransformPoint(const glm::vec3& world) const;

  // keepWorld keeps the world pose; otherwise the local values stay as they are.
  void SetParent(Transform* parent, bool keepWorld = true);
  // Where the object's origin sits in its parent: its local position, plus the anchoring of a UI rectangle.
  virtual glm::vec3 localTranslation() const { return localPosition; }
  // This transform as a UI rectangle, or null; cheaper than a cast on paths that run per UI element.
  virtual RectTransform* AsRect() { return nullptr; }
  virtual const RectTransform* AsRect() const { return nullptr; }
  size_t GetSiblingIndex() const;
  void SetSiblingIndex(size_t index);
  bool IsChildOf(const Transform* other) const;

 private:
  SceneObject& owner_;
};

struct Rect {
  glm::vec2 min{0.0f};
  glm::vec2 size{0.0f};
  bool Contains(glm::vec2 p) const { return p.x >= min.x && p.y >= min.y && p.x <= min.x + size.x && p.y <= min.y + size.y; }
};

// Transform of a UI element: a rectangle of a given size placed at an anchored position in its parent.
class RectTransform : public Transform {
 public:
  using Transform::Transform;
  glm::vec2 anchoredPosition{0.0f};
  glm::vec2 sizeDelta{100.0f, 100.0f};
  glm::vec2 pivot{0.5f, 0.5f};
  glm::vec2 anchorMin{0.5f, 0.5f};
  glm::vec2 anchorMax{0.5f, 0.5f};

  // The rectangle's size: its own size plus the share of the parent's it stretches over.
  glm::vec2 rectSize() const;
  // The rectangle in the object's own space, relative to its pivot.
  Rect rect() const;
  // Bottom-left, top-left, top-right, bottom-right, in world space.
  std::array<glm::vec3, 4> GetWorldCorners() const;
  // Inside a parent rectangle the pivot sits at the anchor point plus anchoredPosition, then localPosition
  // (normally zero, or a depth offset) is added.
  glm::vec3 localTranslation() const override;
  RectTransform* AsRect() override { return this; }
  const RectTransform* AsRect() const override { return this; }
};

}  // namespace engine
