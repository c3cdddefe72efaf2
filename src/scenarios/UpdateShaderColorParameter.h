#pragma once
// From enabling, between startTime and endTime seconds, sets the colour parameter parameterName of its
// renderers' materials to the blend of colorA and colorB by `curve` at (time since enabling) modulo
// cycleDuration; materials without that parameter are left alone.

#include "animation/AnimationCurve.h"
#include "engine/Component.h"
#include "engine/Renderer.h"
#include "engine/TypeRegistry.h"

#include <glm/glm.hpp>

#include <string>
#include <vector>

class UpdateShaderColorParameter : public engine::Component {
 public:
  std::vector<engine::Ref<engine::Renderer>> renderers;  // empty: the renderers on this object and below
  std::string parameterName = "_Color";
  glm::vec4 colorA{1.0f};
  glm::vec4 colorB{1.0f};
  engine::AnimationCurve curve{{{0.0f, 0.0f}, {1.0f, 1.0f}}};
  float startTime = 0.0f;
  float endTime = 1e9f;
  float cycleDuration = 1.0f;
  static void Reflect(engine::TypeBuilder<UpdateShaderColorParameter>& t);

  // The colour at this many seconds after enabling.
  glm::vec4 ColorAt(float secondsSinceEnabled) const;

 protected:
  void OnEnable() override;
  void Update() override;

 private:
  double enabledAt_ = 0.0;
};
