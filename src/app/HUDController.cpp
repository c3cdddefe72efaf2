/*
 * Turns bus messages into calls on the loading page and the error dialog. A start message shows
 * the page, progress updates its label and completion hides it. An error message fills the dialog
 * and subscribes to its button; the press hides the dialog and drops that subscription. Bus
 * listeners are added in Awake and removed in OnDestroy.
 */
#include "app/HUDController.h"

#include "engine/FieldCodec.h"
#include "engine/Log.h"
#include "engine/SceneManager.h"
#include "engine/SceneObject.h"
#include "engine/Time.h"
#include "msgbus/MessageBus.h"

#include <cmath>

using msgbus::MessageBus;

void HUDController::Awake() {
  engine::SceneManager::DontDestroyOnLoad(&gameObject());
  MessageBus::AddListener(this, &HUDController::OnStartLoading);
  MessageBus::AddListener(this, &HUDController::OnProgress);
  MessageBus::AddListener(this, &HUDController::OnLoadingComplete);
  MessageBus::AddListener(this, &HUDController::OnShowErrorDialog);
}

void HUDController::OnDestroy() {
  // Mirrors the list in Awake; a handler added there needs its removal here, so that no listener
  // outlives the component.
  MessageBus::RemoveListener(this, &HUDController::OnStartLoading);
  MessageBus::RemoveListener(this, &HUDController::OnProgress);
  MessageBus::RemoveListener(this, &HUDController::OnLoadingComplete);
  MessageBus::RemoveListener(this, &HUDController::OnShowErrorDialog);
}

void HUDController::OnStartLoading(const StartLoadingMessage&) {
  engine::Log::Info("Start Loading");
  if (LoadingPage) LoadingPage->ShowLoading(true);
}

void HUDController::OnProgress(const DataSetLoadingProgressMessage& m) {
  if (LoadingPage) LoadingPage->OnProgressUpdate(m.Progress);
}

void HUDController::OnLoadingComplete(const LoadingCompleteMessage&) {
  if (LoadingPage) LoadingPage->ShowLoading(false);
}

void HUDController::OnShowErrorDialog(const ShowErrorDialogMessage& m) {
  auto* dialog = ErrorDialogView.Get();
  if (!dialog) return;
  // The empty caption makes the dialog show OK.
  dialog->ShowDialog(m.Title, m.Text, "");
  engine::Ref<HUDController> self(this);
  dialog->ButtonClicked.AddListener(this, "OnErrorDialogConfirmButtonClicked", [self] {
    if (self) self->OnErrorDialogConfirmButtonClicked();
  });
}

void HUDController::OnErrorDialogConfirmButtonClicked() {
  if (auto* dialog = ErrorDialogView.Get()) {
    dialog->HideDialog();
    // HideDialog leaves ButtonClicked alone, so the listener is removed here under the name it was
    // added with.
    dialog->ButtonClicked.RemoveListener(this, "OnErrorDialogConfirmButtonClicked");
  }
}

void HUDController::Reflect(engine::TypeBuilder<HUDController>& t) {
  t.Field("LoadingPage", &HUDController::LoadingPage).Field("ErrorDialogView", &HUDController::ErrorDialogView);
}
