#pragma once
// Draws a glTF model at its object. The model file is named relative to the packaged assets folder
// (or absolute, for bundles); it is read and uploaded once however many objects show it. The colour
// multiplies the model's own materials and, like the emission, may change at run time.

#include "engine/Component.h"
#include "engine/TypeRegistry.h"

#include <glm/glm.hpp>
#include <string>
#include <utility>

namespace render {

// A model file named by scene data. Read from a scene, it is resolved against that scene's asset folder
// (a bundle's own folder), so a bundle's scene can name its models like its other assets.
struct ModelPath {
  std::string path;
  ModelPath() = default;
  ModelPath(std::string p) : path(std::move(p)) {}
  ModelPath(const char* p) : path(p) {}
  operator const std::string&() const { return path; }
  bool empty() const { return path.empty(); }
};

class ModelRenderer : public engine::Component {
 public:
  ModelPath model;
  glm::vec4 color{1.0f};
  glm::vec4 emission{0.0f};
  bool castShadows = true;
  static void Reflect(engine::TypeBuilder<ModelRenderer>& t);
};

}  // namespace render
