#pragma once
// An image showing a sprite.

#include "engine/Assets.h"
#include "engine/Component.h"
#include "engine/TypeRegistry.h"

#include <glm/glm.hpp>
#include <memory>

namespace engine {

class Image : public Component {
 public:
  std::shared_ptr<Sprite> sprite;
  glm::vec4 color{1.0f};
  static void Reflect(TypeBuilder<Image>& t);
};

}  // namespace engine
