/*
 * Keeps a label's text equal to its term's translation: enabling fills it in and subscribes to
 * language changes, each change fills it in again, and disabling unsubscribes. The UI flow's
 * component types are registered here as well.
 */
#include "uiflow/LocalizedText.h"

#include "engine/FieldCodec.h"
#include "engine/SceneObject.h"
#include "ui/UIWidgets.h"
#include "localization/LocalizationManager.h"
#include "uiflow/FlowController.h"
#include "uiflow/Progressor.h"

namespace uiflow {

void LocalizedText::Refresh() {
  // An object without a text component is left alone.
  if (auto* label = gameObject().GetComponent<engine::Text>()) {
    label->text = localization::LocalizationManager::GetTranslation(term);
  }
}

void LocalizedText::OnEnable() {
  Refresh();
  listener_ = localization::LocalizationManager::AddChangedListener(this, [this](const std::string&) { Refresh(); });
}

void LocalizedText::OnDisable() {
  // Zero means no subscription, so a repeated disable removes nothing.
  if (listener_) localization::LocalizationManager::RemoveChangedListener(listener_);
  listener_ = 0;
}

void LocalizedText::Reflect(engine::TypeBuilder<LocalizedText>& t) { t.Field("term", &LocalizedText::term); }

void RegisterUIFlowTypes() {
  engine::TypeRegistry::Register<FlowController>("FlowController");
  engine::TypeRegistry::Register<Progressor>("Progressor");
  engine::TypeRegistry::Register<LocalizedText>("LocalizedText");
}

}  // namespace uiflow
