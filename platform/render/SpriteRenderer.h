#pragma once
// Draws a sprite as a quad in the world, centred on its object, in its XY plane, one unit per
// pixelsPerUnit sprite pixels.

#include "engine/Assets.h"
#include "engine/Component.h"
#include "engine/TypeRegistry.h"

#include <glm/glm.hpp>
#include <memory>

namespace render {

class SpriteRenderer : public engine::Component {
 public:
  std::shared_ptr<engine::Sprite> sprite;
  glm::vec4 color{1.0f};
  float pixelsPerUnit = 100.0f;
  int sortingOrder = 0;
  static void Reflect(engine::TypeBuilder<SpriteRenderer>& t);
};

}  // namespace render
