#pragma once
// Step animation of random colours: each step gives every collected material (each listed object's
// own renderer copy) its own random colour, then the light (if set) another one. Colours are drawn
// from restrictedToColors when it is not empty, else red, green and blue uniformly in 0..1. Disabling
// puts the materials back to the first one's recorded colour.

#include "engine/Object.h"
#include "engine/SceneObject.h"
#include "kit/StepAnimationActionBase.h"
#include "render/Light.h"

#include <glm/glm.hpp>

#include <vector>

namespace Raziroradu::Modules::Core {

class StepAnimateLightAndMaterial : public StepAnimationActionBase {
 public:
  std::vector<engine::Ref<engine::SceneObject>> lightObjects;
  std::vector<glm::vec4> restrictedToColors;
  engine::Ref<render::Light> lightComponent;
  // The renderers' objects whose colours it drives, collected at creation.
  std::vector<engine::Ref<engine::SceneObject>> lightMaterials;
  glm::vec4 initalColor{1.0f};

  void DoStep() override;
  static void Reflect(engine::TypeBuilder<StepAnimateLightAndMaterial>& t);

 protected:
  void Awake() override;
  void Restore() override;

 private:
  glm::vec4 RandomColor() const;
};

}  // namespace Raziroradu::Modules::Core
