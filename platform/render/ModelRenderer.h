#pragma once
// Draws a glTF model at its object. The model file is named relative to the packaged assets folder
// (or absolute, for bundles); it is read and uploaded once however many objects show it. The colour
// multiplies the model's own materials and, like the emission, may change at run time.

#include "engine/Component.h"
#include "engine/TypeRegistry.h"

#include <glm/glm.hpp>
#include <string>

namespace render {

class ModelRenderer : public engine::Component {
 public:
  std::string model;
  glm::vec4 color{1.0f};
  glm::vec4 emission{0.0f};
  bool castShadows = true;
  static void Reflect(engine::TypeBuilder<ModelRenderer>& t);
};

}  // namespace render
