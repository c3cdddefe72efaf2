#pragma once
// The only bridge between the app's controllers and the UI flow: turns messages into UI events and
// back, fills and shows the modal dialog, runs its accept callback once it has closed, feeds the
// progress indicator and hides the overlay UI while a video plays.

#include "app/DialogView.h"
#include "app/Messages.h"
#include "app/Models.h"
#include "engine/Component.h"
#include "engine/Routine.h"
#include "engine/TypeRegistry.h"
#include "ui/UIWidgets.h"
#include "msgbus/Controller.h"
#include "uiflow/Progressor.h"

#include <optional>
#include <string>

class UIController : public engine::Component, public msgbus::Controller<UIModel> {
 public:
  engine::Ref<::DialogView> DialogView;
  engine::Ref<uiflow::Progressor> Progressor;
  engine::Ref<engine::CanvasGroup> MasterCanvasGroup;

  void ShowDialog(const ShowDialogMessage& message);
  void ResetDialogView();
  void SafetyHintAccepted();
  void StartApp();
  const std::optional<ShowDialogMessage>& currentDialogMessage() const { return currentDialogMessage_; }

  static void Reflect(engine::TypeBuilder<UIController>& t);

 protected:
  void Awake() override;
  void OnDestroy() override;
  void Initialize() override;

 private:
  engine::Routine PostContextInitialized();
  void OnUIEvent(const std::string& name);

  void OnAppContextInitialized(const AppContextInitializedMessage&);
  void OnStartLoading(const StartLoadingMessage&);
  void OnPermissionsAccepted(const PermissionsAcceptedMessage&);
  void OnSceneLoadingComplete(const SceneLoadingCompleteMessage&);
  void OnDataSetLoadingProgress(const DataSetLoadingProgressMessage&);
  void OnLoadingComplete(const LoadingCompleteMessage&);
  void OnTargetFound(const TargetFoundMessage&);
  void OnTargetLost(const TargetLostMessage&);
  void OnTargetFoundOnMenuClose(const TargetFoundOnMenuCloseMessage&);
  void OnShowVideoPlayer(const ShowVideoPlayerMessage&);
  void OnHideVideoPlayer(const HideVideoPlayerMessage&);
  void OnShowDialog(const ShowDialogMessage&);
  void OnShowSafetyUsageDialog(const ShowSafetyUsageDialogMessage&);

  std::optional<ShowDialogMessage> currentDialogMessage_;
  int uiListener_ = 0;
};
