#pragma once
// Constant spin by rotationSpeed degrees per frame (not per second) about the chosen local axes; its
// model is tinted green while colorActive, else red.

#include "engine/Component.h"
#include "engine/TypeRegistry.h"

#include <glm/glm.hpp>

class Rotate : public engine::Component {
 public:
  float rotationSpeed = 2.0f;
  bool rotateX = false;
  bool rotateY = true;
  bool rotateZ = false;
  bool colorActive = true;
  static void Reflect(engine::TypeBuilder<Rotate>& t);

 protected:
  void Update() override;
};

// Spins about the vertical axis at 25 degrees per second.
class rotate : public engine::Component {
 public:
  static constexpr float kDegreesPerSecond = 25.0f;

 protected:
  void Update() override;
};

// Spins by speed × frame time × 100 degrees per axis.
class TransformAnim : public engine::Component {
 public:
  glm::vec3 speed{0.0f, 1.5f, 0.0f};
  static void Reflect(engine::TypeBuilder<TransformAnim>& t);

 protected:
  void Update() override;
};

// Spins by Speed degrees per second about its local z axis; `reverse` turns the other way.
class Turbine_Rotator : public engine::Component {
 public:
  float Speed = 0.0f;
  bool reverse = false;
  void SetSpeed(float speed) { Speed = speed; }
  static void Reflect(engine::TypeBuilder<Turbine_Rotator>& t);

 protected:
  void Update() override;
};

// Turns caustic light patterns by 5 degrees per second about z.
class Caustics : public engine::Component {
 protected:
  void Update() override;
};
