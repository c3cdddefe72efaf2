#pragma once
// Draws its object with a material. Each renderer owns its own copy of the material, so changing
// one object's colour leaves the others alone.

#include "engine/Component.h"
#include "engine/Material.h"
#include "engine/TypeRegistry.h"

#include <memory>

namespace engine {

class Renderer : public Component {
 public:
  glm::vec4 color{1.0f};  // the material's colour as authored
  glm::vec3 emission{0.0f};       // the material's emission as authored
  glm::vec2 textureOffset{0.0f};  // the material's texture offset as authored
  bool visible = true;

  Material* material();
  static void Reflect(TypeBuilder<Renderer>& t);

 private:
  std::unique_ptr<Material> material_;
};

}  // namespace engine
