#include "kit/ActivateAction.h"

#include "engine/FieldCodec.h"

namespace Raziroradu::Modules::Core {

void ActivateAction::Reflect(engine::TypeBuilder<ActivateAction>& t) {
  t.Base<ActionBase>()
      .Field("activateObjects", &ActivateAction::activateObjects)
      .Field("deactivateObjects", &ActivateAction::deactivateObjects);
}

void ActivateAction::SetUp() {
  if (activateObjects.empty() || deactivateObjects.empty()) {
    Deactivate("Activate Actions: No objects to activate or deactivate defined!");
  }
}

void ActivateAction::Execute() {
  // By index, the size read each time: switching an object may run code that changes these lists.
  for (size_t i = 0; i < activateObjects.size(); ++i) {
    if (engine::SceneObject* object = activateObjects[i].Get()) object->SetActive(true);
  }
  for (size_t i = 0; i < deactivateObjects.size(); ++i) {
    if (engine::SceneObject* object = deactivateObjects[i].Get()) object->SetActive(false);
  }
}

}  // namespace Raziroradu::Modules::Core
