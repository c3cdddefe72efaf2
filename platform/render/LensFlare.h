#pragma once
// A soft glow around a bright light, drawn facing the camera at its object: `size` world units across
// at brightness 1, growing and shrinking with `brightness`, in its colour.

#include "engine/Component.h"
#include "engine/TypeRegistry.h"

#include <glm/glm.hpp>

namespace render {

class LensFlare : public engine::Component {
 public:
  float brightness = 1.0f;
  float size = 1.0f;
  glm::vec4 color{1.0f};
  static void Reflect(engine::TypeBuilder<LensFlare>& t);
};

}  // namespace render
