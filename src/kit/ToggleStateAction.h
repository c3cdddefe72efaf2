#pragma once
// Inverts the own active flag of each object of toggleObjects, in order.

#include "kit/ActionBase.h"

#include <vector>

namespace Raziroradu::Modules::Core {

class ToggleStateAction : public ActionBase {
 public:
  std::vector<engine::Ref<engine::SceneObject>> toggleObjects;

  void Execute() override;
  static void Reflect(engine::TypeBuilder<ToggleStateAction>& t);

 protected:
  void SetUp() override;
};

}  // namespace Raziroradu::Modules::Core
