#pragma once
// A text label.

#include "engine/Component.h"
#include "engine/TypeRegistry.h"

#include <glm/glm.hpp>
#include <string>

namespace engine {

class Text : public Component {
 public:
  std::string text;
  float fontSize = 14.0f;
  glm::vec4 color{1.0f};
  bool raycastTarget = true;
  static void Reflect(TypeBuilder<Text>& t);
};

}  // namespace engine
