#pragma once
// Draws a glTF model at its object. The model file is named relative to the packaged assets folder
// (or absolute, for bundles); it is read and uploaded once however many objects show it. The colour
// multiplies the model's own materials and, like the emission, may change at run time.
//
// When it wakes, the model's node hierarchy becomes child objects named after the nodes, and each part
// is drawn where its node's object is: code and animations move a model's parts by moving those objects.
// The model's own animations are clips named "<model file>#<animation name or index>", which an
// Animator's controller plays like any clip (see docs/animation.md).

#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/SceneObject.h"
#include "engine/TypeRegistry.h"

#include <glm/glm.hpp>
#include <string>
#include <vector>

namespace render {

class ModelRenderer : public engine::Component {
 public:
  std::string model;
  glm::vec4 color{1.0f};
  glm::vec4 emission{0.0f};
  bool castShadows = true;
  static void Reflect(engine::TypeBuilder<ModelRenderer>& t);

  // The object of each node of the model (by node index) while `model` is the file they were made for;
  // empty otherwise.
  const std::vector<engine::Ref<engine::SceneObject>>& nodeObjects() const {
    static const std::vector<engine::Ref<engine::SceneObject>> none;
    return builtFor_ == model ? nodes_ : none;
  }

 protected:
  void Awake() override;

 private:
  std::vector<engine::Ref<engine::SceneObject>> nodes_;
  std::string builtFor_;
};

// Registers the reader of clips inside glTF files ("<file>.glb#<animation>") with the animation library.
void RegisterModelAnimations();

}  // namespace render
