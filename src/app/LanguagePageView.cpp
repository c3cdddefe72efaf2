/*
 * Collects the toggles under the page in Awake, then connects them whenever the page is enabled
 * and disconnects them when it is disabled. A toggle's object name is its language key, both for
 * marking the current language and for choosing a new one.
 */
#include "app/LanguagePageView.h"

#include "app/Messages.h"
#include "engine/FieldCodec.h"
#include "engine/SceneObject.h"
#include "localization/LocalizationManager.h"
#include "msgbus/MessageBus.h"

using localization::LocalizationManager;
using msgbus::MessageBus;

void LanguagePageView::Awake() {
  LanguageList.clear();
  for (engine::Toggle* toggle : gameObject().GetComponentsInChildren<engine::Toggle>(true)) LanguageList.emplace_back(toggle);
}

void LanguagePageView::OnEnable() {
  const std::string& current = LocalizationManager::CurrentLanguage();
  for (auto& ref : LanguageList) {
    engine::Toggle* toggle = ref.Get();
    if (!toggle) continue;
    // Set before the listener is added, so this call cannot run the toggle's own handler.
    toggle->SetIsOn(toggle->gameObject().name() == current);
    toggle->onValueChanged.AddListener(this, "OnToggleValueChanged", [this](bool on) { OnToggleValueChanged(on); });
  }
}

void LanguagePageView::OnDisable() {
  for (auto& ref : LanguageList) {
    if (engine::Toggle* toggle = ref.Get()) toggle->onValueChanged.RemoveAllListeners();
  }
}

void LanguagePageView::OnToggleValueChanged(bool on) {
  // A toggle going off needs no work; the one that came on makes the change.
  if (!on) return;
  if (ToggleGroup) {
    for (engine::Toggle* toggle : ToggleGroup->ActiveToggles()) {
      const std::string& name = toggle->gameObject().name();
      if (LocalizationManager::HasLanguage(name)) LocalizationManager::SetCurrentLanguage(name);
    }
  }
  MessageBus::Post(PlayMenuSoundMessage{});
}

void LanguagePageView::Reflect(engine::TypeBuilder<LanguagePageView>& t) { t.Field("ToggleGroup", &LanguagePageView::ToggleGroup); }
