#pragma once
// A surface's look: a colour (and, once rendering exists, a texture and shader).

#include <glm/glm.hpp>

#include <string>

namespace engine {

struct Material {
  std::string name;
  glm::vec4 color{1.0f};
};

}  // namespace engine
