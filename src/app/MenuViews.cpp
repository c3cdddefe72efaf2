// The menu's small components: language page, menu sound, back key and the page views.
#include "app/HintBarView.h"
#include "app/InputController.h"
#include "app/LanguagePageView.h"
#include "app/MenuButtonView.h"
#include "app/PrivacyPageView.h"
#include "app/SoundController.h"
#include "app/TutorialLocationView.h"
#include "engine/Application.h"
#include "engine/FieldCodec.h"
#include "engine/Input.h"
#include "engine/SceneObject.h"
#include "localization/LocalizationManager.h"
#include "msgbus/MessageBus.h"

using localization::LocalizationManager;
using msgbus::MessageBus;

void LanguagePageView::Awake() {
  // Starts from an empty list, so a repeated call would not enter a toggle twice.
  LanguageList.clear();
  for (engine::Toggle* toggle : gameObject().GetComponentsInChildren<engine::Toggle>(true)) LanguageList.emplace_back(toggle);
}

void LanguagePageView::OnEnable() {
  const std::string& current = LocalizationManager::CurrentLanguage();
  for (auto& ref : LanguageList) {
    engine::Toggle* toggle = ref.Get();
    if (!toggle) continue;
    toggle->SetIsOn(toggle->gameObject().name() == current);
    // Listening starts after the state is set, so marking the current language does not count as a
    // choice: no language change and no menu sound comes from this toggle.
    toggle->onValueChanged.AddListener(this, "OnToggleValueChanged", [this](bool on) { OnToggleValueChanged(on); });
  }
}

void LanguagePageView::OnDisable() {
  for (auto& ref : LanguageList) {
    // Clears all listeners of the toggle, including any added elsewhere; OnEnable adds the page's
    // own again.
    if (engine::Toggle* toggle = ref.Get()) toggle->onValueChanged.RemoveAllListeners();
  }
}

void LanguagePageView::OnToggleValueChanged(bool on) {
  // When the choice moves from one toggle to another, only the one that comes on acts, so the
  // sound is posted once.
  if (!on) return;
  if (ToggleGroup) {
    for (engine::Toggle* toggle : ToggleGroup->ActiveToggles()) {
      const std::string& name = toggle->gameObject().name();
      // The object name is the language key; an active toggle named after no known language
      // changes nothing.
      if (LocalizationManager::HasLanguage(name)) LocalizationManager::SetCurrentLanguage(name);
    }
  }
  // Posted even if no language was changed, for example without a ToggleGroup; SoundController
  // plays it.
  MessageBus::Post(PlayMenuSoundMessage{});
}

void LanguagePageView::Reflect(engine::TypeBuilder<LanguagePageView>& t) { t.Field("ToggleGroup", &LanguagePageView::ToggleGroup); }

void SoundController::Awake() {
  // The source must sit on this same object; without one, sound messages arrive and are ignored.
  audioSource_ = engine::Ref<engine::AudioSource>(gameObject().GetComponent<engine::AudioSource>());
  MessageBus::AddListener(this, &SoundController::OnPlayMenuSound);
}

void SoundController::OnDestroy() { MessageBus::RemoveListener(this, &SoundController::OnPlayMenuSound); }

void SoundController::OnPlayMenuSound(const PlayMenuSoundMessage&) {
  if (audioSource_) audioSource_->PlayOneShot(MenuSound);
}

void SoundController::Reflect(engine::TypeBuilder<SoundController>& t) { t.Field("MenuSound", &SoundController::MenuSound); }

void InputController::Awake() {
  MessageBus::AddListener(this, &InputController::OnShowVideoPlayer);
  MessageBus::AddListener(this, &InputController::OnHideVideoPlayer);
}

void InputController::OnDestroy() {
  MessageBus::RemoveListener(this, &InputController::OnShowVideoPlayer);
  MessageBus::RemoveListener(this, &InputController::OnHideVideoPlayer);
}

void InputController::Update() {
  if (!engine::Input::GetKeyDown(engine::KeyCode::Escape)) return;
  // With the player open, one press only asks it to close; quitting takes a further press after
  // the hide message has cleared the flag.
  if (videoPlayerOpen) {
    MessageBus::Post(HideVideoPlayerMessage{});
  } else {
    engine::Application::Quit();
  }
}

void InputController::OnShowVideoPlayer(const ShowVideoPlayerMessage&) { videoPlayerOpen = true; }
void InputController::OnHideVideoPlayer(const HideVideoPlayerMessage&) { videoPlayerOpen = false; }

void InputController::Reflect(engine::TypeBuilder<InputController>&) {}

void MenuButtonView::SetNormalSprite() {
  if (ButtonImage) ButtonImage->sprite = NormalSprite;
}
void MenuButtonView::SetMainMenuSprite() {
  if (ButtonImage) ButtonImage->sprite = MainMenuSprite;
}
void MenuButtonView::SetCheckSprite() {
  if (ButtonImage) ButtonImage->sprite = CheckSprite;
}

void MenuButtonView::Reflect(engine::TypeBuilder<MenuButtonView>& t) {
  t.Field("ButtonImage", &MenuButtonView::ButtonImage)
      .Field("NormalSprite", &MenuButtonView::NormalSprite)
      .Field("MainMenuSprite", &MenuButtonView::MainMenuSprite)
      .Field("CheckSprite", &MenuButtonView::CheckSprite)
      .Operation("SetNormalSprite", &MenuButtonView::SetNormalSprite)
      .Operation("SetMainMenuSprite", &MenuButtonView::SetMainMenuSprite)
      .Operation("SetCheckSprite", &MenuButtonView::SetCheckSprite);
}

void PrivacyPageView::OnEnable() {
  // Resets the scroll position on each opening, so the page does not reopen where it was left.
  if (ScrollRect) ScrollRect->verticalNormalizedPosition = 1.0f;
}

void PrivacyPageView::Reflect(engine::TypeBuilder<PrivacyPageView>& t) { t.Field("ScrollRect", &PrivacyPageView::ScrollRect); }

void TutorialLocationView::SetPage(int pagenumber) {
  // Pages count from 0 to PageCount - 1. The range is tested before the cast below, since -1 as
  // size_t would become its largest value.
  if (pagenumber < 0 || pagenumber >= PageCount || !ActivePageDot) return;
  // The page is shown by moving the dot among its siblings: page 2 puts it at index 2.
  ActivePageDot->transform().SetSiblingIndex(static_cast<size_t>(pagenumber));
}

void TutorialLocationView::Reflect(engine::TypeBuilder<TutorialLocationView>& t) {
  t.Field("ActivePageDot", &TutorialLocationView::ActivePageDot).Operation("SetPage", &TutorialLocationView::SetPage);
}

void HintBarView::Awake() {
  layoutGroup_ = engine::Ref<engine::HorizontalLayoutGroup>(gameObject().GetComponent<engine::HorizontalLayoutGroup>());
}

void HintBarView::OnEnable() { StartRoutine(Relayout()); }

engine::Routine HintBarView::Relayout() {
  // Waits for the end of the frame, so that layout changes made earlier in the frame are taken in.
  co_await engine::WaitForEndOfFrame{};
  if (layoutGroup_) {
    // The inputs are calculated first, as the placing step works from them.
    layoutGroup_->CalculateLayoutInputHorizontal();
    layoutGroup_->SetLayoutHorizontal();
  }
}

void HintBarView::Reflect(engine::TypeBuilder<HintBarView>&) {}
