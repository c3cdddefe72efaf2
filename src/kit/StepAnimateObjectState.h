#pragma once
// Step animation of objects switched on and off: value j switches object j on when it is exactly "1",
// off otherwise. With no objects listed it takes its object's direct children (inactive ones too).
// Disabling leaves the objects as the last step left them.

#include "engine/Object.h"
#include "engine/SceneObject.h"
#include "kit/StepAnimationActionBase.h"

#include <vector>

namespace Raziroradu::Modules::Core {

class StepAnimateObjectState : public StepAnimationActionBase {
 public:
  std::vector<engine::Ref<engine::SceneObject>> lights;
  std::vector<std::vector<bool>> states;
  std::shared_ptr<engine::TextAsset> config;

  void DoStep() override;
  static void Reflect(engine::TypeBuilder<StepAnimateObjectState>& t);

 protected:
  void Start() override { Parse(); }

 private:
  void Parse();
  bool parsed_ = false;
};

}  // namespace Raziroradu::Modules::Core
