#pragma once
// A light: directional (along its object's forward), point or spot (at its object, cone along
// forward), with colour and intensity that may change at run time. One directional light with
// shadows casts them.

#include "engine/Component.h"
#include "engine/TypeRegistry.h"

#include <glm/glm.hpp>

namespace render {

enum class LightType { Directional = 0, Point = 1, Spot = 2 };
enum class LightShadows { None = 0, Hard = 1, Soft = 2 };

class Light : public engine::Component {
 public:
  LightType type = LightType::Directional;
  glm::vec4 color{1.0f};
  float intensity = 1.0f;
  float range = 10.0f;
  float spotAngle = 30.0f;
  LightShadows shadows = LightShadows::None;
  int cullingMask = -1;
  static void Reflect(engine::TypeBuilder<Light>& t);
};

}  // namespace render
