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
  // Copies: switching an object may run code that changes these lists.
  const auto on = activateObjects;
  const auto off = deactivateObjects;
  for (const auto& o : on) {
    if (engine::SceneObject* object = o.Get()) object->SetActive(true);
  }
  for (const auto& o : off) {
    if (engine::SceneObject* object = o.Get()) object->SetActive(false);
  }
}

}  // namespace Raziroradu::Modules::Core
