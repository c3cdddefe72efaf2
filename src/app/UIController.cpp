/*
 * Bridges the message bus and the UI flow in both directions. Bus messages become named flow
 * events, with the dialog view, progress display and canvas alpha updated on the way; flow events
 * come back through OnUIEvent and become bus messages. A dialog spans both: ShowDialog keeps its
 * message, and the callback inside runs only when the flow reports that the dialog has finished
 * hiding.
 */
#include "app/UIController.h"

#include "app/UIGameEvents.h"
#include "engine/FieldCodec.h"
#include "engine/SceneObject.h"
#include "localization/LocalizationManager.h"
#include "msgbus/MessageBus.h"
#include "uiflow/UIFlow.h"

using localization::LocalizationManager;
using msgbus::MessageBus;

void UIController::Reflect(engine::TypeBuilder<UIController>& t) {
  t.Field("DialogView", &UIController::DialogView)
      .Field("Progressor", &UIController::Progressor)
      .Field("MasterCanvasGroup", &UIController::MasterCanvasGroup);
}

// Each listener added here has its removal in OnDestroy; a new handler needs a line in both.
void UIController::Awake() {
  MessageBus::AddListener(this, &UIController::OnAppContextInitialized);
  MessageBus::AddListener(this, &UIController::OnStartLoading);
  MessageBus::AddListener(this, &UIController::OnPermissionsAccepted);
  MessageBus::AddListener(this, &UIController::OnSceneLoadingComplete);
  MessageBus::AddListener(this, &UIController::OnDataSetLoadingProgress);
  MessageBus::AddListener(this, &UIController::OnLoadingComplete);
  MessageBus::AddListener(this, &UIController::OnTargetFound);
  MessageBus::AddListener(this, &UIController::OnTargetLost);
  MessageBus::AddListener(this, &UIController::OnTargetFoundOnMenuClose);
  MessageBus::AddListener(this, &UIController::OnShowVideoPlayer);
  MessageBus::AddListener(this, &UIController::OnHideVideoPlayer);
  MessageBus::AddListener(this, &UIController::OnShowDialog);
  MessageBus::AddListener(this, &UIController::OnShowSafetyUsageDialog);
  // The lambda captures the bare this pointer, so the handle is kept and OnDestroy must remove the
  // listener before the controller goes away.
  uiListener_ = uiflow::UIFlow::AddListener([this](const std::string& name, engine::SceneObject*) { OnUIEvent(name); });
}

void UIController::OnDestroy() {
  MessageBus::RemoveListener(this, &UIController::OnAppContextInitialized);
  MessageBus::RemoveListener(this, &UIController::OnStartLoading);
  MessageBus::RemoveListener(this, &UIController::OnPermissionsAccepted);
  MessageBus::RemoveListener(this, &UIController::OnSceneLoadingComplete);
  MessageBus::RemoveListener(this, &UIController::OnDataSetLoadingProgress);
  MessageBus::RemoveListener(this, &UIController::OnLoadingComplete);
  MessageBus::RemoveListener(this, &UIController::OnTargetFound);
  MessageBus::RemoveListener(this, &UIController::OnTargetLost);
  MessageBus::RemoveListener(this, &UIController::OnTargetFoundOnMenuClose);
  MessageBus::RemoveListener(this, &UIController::OnShowVideoPlayer);
  MessageBus::RemoveListener(this, &UIController::OnHideVideoPlayer);
  MessageBus::RemoveListener(this, &UIController::OnShowDialog);
  MessageBus::RemoveListener(this, &UIController::OnShowSafetyUsageDialog);
  if (uiListener_) uiflow::UIFlow::RemoveListener(uiListener_);
}

void UIController::Initialize() { ResetDialogView(); }

// Restores what ShowDialog can change: the three texts, the button caption and the button's
// visibility. Each widget is optional.
void UIController::ResetDialogView() {
  auto* view = DialogView.Get();
  if (!view) return;
  if (view->Title) view->Title->text.clear();
  if (view->SubHeadline) view->SubHeadline->text.clear();
  if (view->Text) view->Text->text.clear();
  if (view->Buttontext) view->Buttontext->text = "OK";
  if (view->Button) view->Button->gameObject().SetActive(true);
}

// Keeps a copy of the message, since its callback is needed long after this call returns. A dialog
// still pending is replaced, and its callback never runs.
void UIController::ShowDialog(const ShowDialogMessage& message) {
  currentDialogMessage_.reset();
  currentDialogMessage_.emplace(message);
  if (auto* view = DialogView.Get()) {
    if (view->Title) view->Title->text = message.Title;
    if (view->SubHeadline) view->SubHeadline->text = message.AdditionalInformation;
    if (view->Text) view->Text->text = message.Text;
    // Only the two no-permission types touch the button: Android gets a caption for the retry,
    // while iOS loses the button, matching the message PermissionController builds without a
    // callback.
    if (message.DialogType == DialogType::NoPermissionAndroid && view->Buttontext) {
      view->Buttontext->text = LocalizationManager::GetTranslation("BUTTON_SHOW_PERMISSION_DIALOG");
    } else if (message.DialogType == DialogType::NoPermissionIOS && view->Button) {
      view->Button->gameObject().SetActive(false);
    }
  }
  // Posted last, so the view already holds the new texts when the flow starts to show it.
  uiflow::UIFlow::PostEvent(UIGameEvents::SHOW_DIALOG);
}

void UIController::SafetyHintAccepted() { MessageBus::Post(SafetyDialogAcceptedMessage{}); }

void UIController::StartApp() { MessageBus::Post(StartBootMessage{}); }

// Names not handled here are ignored, so the flow may raise other events freely.
void UIController::OnUIEvent(const std::string& name) {
  if (name == UIGameEvents::START_APP) {
    StartApp();
  } else if (name == UIGameEvents::CLOSE_VIDEO_PLAYER) {
    // This message also reaches OnHideVideoPlayer in this class, which posts the flow event that
    // closes the page and sets the same alpha.
    MessageBus::Post(HideVideoPlayerMessage{});
    if (MasterCanvasGroup) MasterCanvasGroup->alpha = 1.0f;
  } else if (name == UIGameEvents::HIDE_DIALOG_FINISHED) {
    // Without a pending message there is nothing to accept, so a repeated finish event does not
    // run a callback twice.
    if (!currentDialogMessage_) return;
    // The callback is copied out and the stored message cleared before the call, because the
    // callback may open the next dialog. The Android retry does so: it can post a new
    // ShowDialogMessage, and a reset after the call could wipe that message and lose its callback.
    std::function<void()> callback = currentDialogMessage_->DialogAcceptedCallback;
    currentDialogMessage_.reset();
    if (callback) callback();
  } else if (name == UIGameEvents::SHOW_MENU) {
    MessageBus::Post(MenuOpenedMessage(true));
  } else if (name == UIGameEvents::HIDE_MENU) {
    MessageBus::Post(MenuOpenedMessage(false));
  }
}

// The flow event follows the bus message half a second later, which is why this is a routine and
// not a direct post like the other handlers.
engine::Routine UIController::PostContextInitialized() {
  co_await engine::WaitForSeconds{0.5f};
  uiflow::UIFlow::PostEvent(UIGameEvents::APP_CONTEXT_INITIALIZED);
}

void UIController::OnAppContextInitialized(const AppContextInitializedMessage&) { StartRoutine(PostContextInitialized()); }
void UIController::OnStartLoading(const StartLoadingMessage&) { uiflow::UIFlow::PostEvent(UIGameEvents::START_LOADING); }
void UIController::OnPermissionsAccepted(const PermissionsAcceptedMessage&) {
  uiflow::UIFlow::PostEvent(UIGameEvents::PERMISSION_GRANTED);
}
void UIController::OnSceneLoadingComplete(const SceneLoadingCompleteMessage&) {
  uiflow::UIFlow::PostEvent(UIGameEvents::MAIN_SCENE_LOADED);
}
// The progress value is passed on unchanged, without scaling or clamping.
void UIController::OnDataSetLoadingProgress(const DataSetLoadingProgressMessage& m) {
  if (Progressor) Progressor->SetValue(m.Progress);
}
void UIController::OnLoadingComplete(const LoadingCompleteMessage&) { uiflow::UIFlow::PostEvent(UIGameEvents::LOADING_FINISHED); }
void UIController::OnTargetFound(const TargetFoundMessage&) { uiflow::UIFlow::PostEvent(UIGameEvents::FOUND_TARGET); }
void UIController::OnTargetLost(const TargetLostMessage&) { uiflow::UIFlow::PostEvent(UIGameEvents::LOST_TARGET); }
void UIController::OnTargetFoundOnMenuClose(const TargetFoundOnMenuCloseMessage&) {
  uiflow::UIFlow::PostEvent(UIGameEvents::TARGET_FOUND_ON_MENU_CLOSE);
}
// Alpha 0 makes the overlay invisible during the video; both closing paths, the flow event and the
// bus message, set it back to 1.
void UIController::OnShowVideoPlayer(const ShowVideoPlayerMessage&) {
  uiflow::UIFlow::PostEvent(UIGameEvents::SHOW_VIDEO_PLAYER);
  if (MasterCanvasGroup) MasterCanvasGroup->alpha = 0.0f;
}
// However the video was closed (the back key too), its page goes and the overlay comes back; a page
// left open would cover the AR view and take its taps.
void UIController::OnHideVideoPlayer(const HideVideoPlayerMessage&) {
  uiflow::UIFlow::PostEvent(UIGameEvents::HIDE_VIDEO_PLAYER);
  if (MasterCanvasGroup) MasterCanvasGroup->alpha = 1.0f;
}
void UIController::OnShowDialog(const ShowDialogMessage& m) { ShowDialog(m); }
// Builds the safety dialog here and shows it directly, without a detour over the bus.
// SafetyDialogAcceptedMessage goes out only after this dialog has finished hiding, and the Ref
// covers the controller being destroyed before then.
void UIController::OnShowSafetyUsageDialog(const ShowSafetyUsageDialogMessage&) {
  engine::Ref<UIController> self(this);
  ShowDialog(ShowDialogMessage(LocalizationManager::GetTranslation("HINT_TITLE"), "",
                               LocalizationManager::GetTranslation("HINT_SAFETY"), DialogType::Hint, [self] {
                                 if (self) self->SafetyHintAccepted();
                               }));
}
