#pragma once
// Draws a line through its points as a flat band of `width` world units that turns to face the
// camera, in its colour. Points are in the world, or relative to its object when useWorldSpace is false.

#include "engine/Component.h"
#include "engine/TypeRegistry.h"

#include <glm/glm.hpp>

#include <vector>

namespace render {

class LineRenderer : public engine::Component {
 public:
  std::vector<glm::vec3> positions;
  bool useWorldSpace = true;
  float width = 0.02f;
  glm::vec4 color{1.0f};
  static void Reflect(engine::TypeBuilder<LineRenderer>& t);
};

}  // namespace render
