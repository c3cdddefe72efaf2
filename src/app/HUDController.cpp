#include "app/HUDController.h"

#include "engine/FieldCodec.h"
#include "engine/Log.h"
#include "engine/SceneManager.h"
#include "engine/SceneObject.h"
#include "engine/Time.h"
#include "msgbus/MessageBus.h"

#include <cmath>

using msgbus::MessageBus;

void LoadingView::ShowLoading(bool on) {
  loading = on;
  gameObject().SetActive(on);
  if (ProgressLabel) ProgressLabel->text.clear();
}

std::string LoadingView::FormatProgress(float progress) {
  // The product is taken in float, as the progress is: 23 of 40 (0.575f, just below 0.575) then makes
  // exactly 57.5, where a double product would give 57.49999 and round the half the wrong way.
  // nearbyint follows the default rounding mode: halves go to the even neighbour.
  const float percent = std::nearbyint(progress * 100.0f);
  if (!std::isfinite(percent)) return "0%";
  return std::to_string(static_cast<long long>(percent)) + "%";
}

void LoadingView::OnProgressUpdate(float progress) {
  if (ProgressLabel) ProgressLabel->text = FormatProgress(progress);
}

void LoadingView::Update() {
  if (loading && LoadingIndicator) LoadingIndicator->transform().Rotate({0.0f, 0.0f, -75.0f * engine::Time::deltaTime()});
}

void LoadingView::Reflect(engine::TypeBuilder<LoadingView>& t) {
  t.Field("LoadingIndicator", &LoadingView::LoadingIndicator).Field("ProgressLabel", &LoadingView::ProgressLabel).Field("loading", &LoadingView::loading);
}

void ErrorDialogView::ShowDialog(const std::string& title, const std::string& text, const std::string& buttonText) {
  if (TitleLabel) TitleLabel->text = title;
  if (TextLabel) TextLabel->text = text;
  if (auto* button = AcceptButton.Get()) {
    if (!button->onClick.HasListener(this, "OnAcceptButtonClickedHandler")) {
      engine::Ref<ErrorDialogView> self(this);
      button->onClick.AddListener(this, "OnAcceptButtonClickedHandler", [self] {
        if (self) self->OnAcceptButtonClickedHandler();
      });
    }
    button->gameObject().SetActive(true);
  }
  if (AcceptButtonLabel) AcceptButtonLabel->text = buttonText.empty() ? "OK" : buttonText;
  gameObject().SetActive(true);
}

void ErrorDialogView::HideDialog() {
  if (TitleLabel) TitleLabel->text.clear();
  if (TextLabel) TextLabel->text.clear();
  if (AcceptButton) AcceptButton->gameObject().SetActive(false);
  if (AcceptButtonLabel) AcceptButtonLabel->text.clear();
  gameObject().SetActive(false);
}

void ErrorDialogView::OnAcceptButtonClickedHandler() { ButtonClicked.Invoke(); }

void ErrorDialogView::Reflect(engine::TypeBuilder<ErrorDialogView>& t) {
  t.Field("TitleLabel", &ErrorDialogView::TitleLabel)
      .Field("TextLabel", &ErrorDialogView::TextLabel)
      .Field("AcceptButton", &ErrorDialogView::AcceptButton)
      .Field("AcceptButtonLabel", &ErrorDialogView::AcceptButtonLabel);
}

void HUDController::Awake() {
  engine::SceneManager::DontDestroyOnLoad(&gameObject());
  MessageBus::AddListener(this, &HUDController::OnStartLoading);
  MessageBus::AddListener(this, &HUDController::OnProgress);
  MessageBus::AddListener(this, &HUDController::OnLoadingComplete);
  MessageBus::AddListener(this, &HUDController::OnShowErrorDialog);
}

void HUDController::OnDestroy() {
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
  dialog->ShowDialog(m.Title, m.Text, "");
  engine::Ref<HUDController> self(this);
  dialog->ButtonClicked.AddListener(this, "OnErrorDialogConfirmButtonClicked", [self] {
    if (self) self->OnErrorDialogConfirmButtonClicked();
  });
}

void HUDController::OnErrorDialogConfirmButtonClicked() {
  if (auto* dialog = ErrorDialogView.Get()) {
    dialog->HideDialog();
    dialog->ButtonClicked.RemoveListener(this, "OnErrorDialogConfirmButtonClicked");
  }
}

void HUDController::Reflect(engine::TypeBuilder<HUDController>& t) {
  t.Field("LoadingPage", &HUDController::LoadingPage).Field("ErrorDialogView", &HUDController::ErrorDialogView);
}
