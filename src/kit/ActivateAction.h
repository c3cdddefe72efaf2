#pragma once
// Switches on every object of activateObjects, then switches off every object of deactivateObjects.

#include "kit/ActionBase.h"

#include <vector>

namespace Raziroradu::Modules::Core {

class ActivateAction : public ActionBase {
 public:
  std::vector<engine::Ref<engine::SceneObject>> activateObjects;
  std::vector<engine::Ref<engine::SceneObject>> deactivateObjects;

  void Execute() override;
  static void Reflect(engine::TypeBuilder<ActivateAction>& t);

 protected:
  void SetUp() override;
};

}  // namespace Raziroradu::Modules::Core
