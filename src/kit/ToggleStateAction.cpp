/*
 * Flips the active flag of each listed object; an empty list deactivates the action at set-up.
 */
#include "kit/ToggleStateAction.h"

#include "engine/FieldCodec.h"
#include "engine/Log.h"

namespace Raziroradu::Modules::Core {

void ToggleStateAction::Reflect(engine::TypeBuilder<ToggleStateAction>& t) {
  t.Base<ActionBase>().Field("toggleObjects", &ToggleStateAction::toggleObjects);
}

void ToggleStateAction::SetUp() {
  if (toggleObjects.empty()) Deactivate("Toggle State Action: No objects to toggle defined!");
}

void ToggleStateAction::Execute() {
  engine::Log::Info("ToggleStateAction::Execute()");
  for (size_t i = 0; i < toggleObjects.size(); ++i) {
    // Each flag is read just before it is inverted, so an object listed twice ends as it began.
    // Empty references are skipped.
    if (engine::SceneObject* object = toggleObjects[i].Get()) object->SetActive(!object->activeSelf());
  }
}

}  // namespace Raziroradu::Modules::Core
