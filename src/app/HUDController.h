#pragma once
// The heads-up display: the loading page while the data set loads and the error dialog for failures
// reported with ShowErrorDialogMessage. Keeps its object alive across scene changes.

#include "app/ErrorDialogView.h"
#include "app/LoadingView.h"
#include "app/Messages.h"
#include "app/Models.h"
#include "engine/Component.h"
#include "engine/TypeRegistry.h"
#include "msgbus/Controller.h"

class HUDController : public engine::Component, public msgbus::Controller<HUDModel> {
 public:
  engine::Ref<::LoadingView> LoadingPage;
  engine::Ref<::ErrorDialogView> ErrorDialogView;

  void OnErrorDialogConfirmButtonClicked();
  static void Reflect(engine::TypeBuilder<HUDController>& t);

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  void OnStartLoading(const StartLoadingMessage&);
  void OnProgress(const DataSetLoadingProgressMessage&);
  void OnLoadingComplete(const LoadingCompleteMessage&);
  void OnShowErrorDialog(const ShowErrorDialogMessage&);
};
