#pragma once
// LookAt: every frame after animation, faces the target (or, when viewPlaneOriented, takes its
// rotation), then adds the fixed rotationOffset (Euler degrees).
// SimplePositionConstraint: keeps itself at the ratio between two anchors that it had at creation.

#include "engine/Component.h"
#include "engine/SceneObject.h"
#include "engine/TypeRegistry.h"

#include <glm/glm.hpp>

class LookAt : public engine::Component {
 public:
  engine::Ref<engine::SceneObject> target;
  bool viewPlaneOriented = false;
  glm::vec3 rotationOffset{0.0f};
  static void Reflect(engine::TypeBuilder<LookAt>& t);

 protected:
  void LateUpdate() override;
};

class SimplePositionConstraint : public engine::Component {
 public:
  engine::Ref<engine::SceneObject> anchorA;
  engine::Ref<engine::SceneObject> anchorB;
  static void Reflect(engine::TypeBuilder<SimplePositionConstraint>& t);
  float ratio() const { return ratio_; }

 protected:
  void Awake() override;
  void LateUpdate() override;

 private:
  float ratio_ = 0.0f;
  bool measured_ = false;
};
