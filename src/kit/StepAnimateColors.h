#pragma once
// Step animation of renderer colours: pattern value j is an index into `colors` for object j.
// Disabling sets every object to colors[0].

#include "engine/Object.h"
#include "engine/SceneObject.h"
#include "kit/StepAnimationActionBase.h"

#include <glm/glm.hpp>

#include <vector>

namespace Raziroradu::Modules::Core {

class StepAnimateColors : public StepAnimationActionBase {
 public:
  std::vector<glm::vec4> colors;
  std::vector<engine::Ref<engine::SceneObject>> colorObjects;
  std::shared_ptr<engine::TextAsset> config;
  std::vector<std::vector<int>> states;

  void DoStep() override;
  static void Reflect(engine::TypeBuilder<StepAnimateColors>& t);

 protected:
  void Start() override { Parse(); }
  void Restore() override;

 private:
  void Parse();
  bool parsed_ = false;
};

}  // namespace Raziroradu::Modules::Core
