#pragma once
// A layout helper for a button on a page canvas: places it like the page buttons and scales it to a
// printed A4 page. Nothing calls it on its own; content can bind Adjust() where it wants it.

#include "engine/Component.h"
#include "engine/TypeRegistry.h"
#include "ui/Image.h"

#include <glm/glm.hpp>

class ImageTargetButton : public engine::Component {
 public:
  glm::vec2 relPosition{0.0f};
  engine::Ref<engine::Image> Icon;
  void Adjust();
  static void Reflect(engine::TypeBuilder<ImageTargetButton>& t);
};
