#pragma once
// True when the object's own active flag (not the one inherited from its parents) equals
// validationActiveState. Without an object it is false, reported once.

#include "engine/Object.h"
#include "engine/SceneObject.h"
#include "kit/ConditionBase.h"

namespace Raziroradu::Modules::Core {

class ObjectActiveCondition : public ConditionBase {
 public:
  engine::Ref<engine::SceneObject> validationObject;
  bool validationActiveState = true;

  bool Validate() override;
  static void Reflect(engine::TypeBuilder<ObjectActiveCondition>& t);

 private:
  bool reported_ = false;
};

}  // namespace Raziroradu::Modules::Core
