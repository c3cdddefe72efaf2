/*
 * Registers each component type of the application shell under a fixed name, one call per type.
 */
#include "app/AppTypes.h"

#include "app/AppController.h"
#include "app/ConnectionChecker.h"
#include "app/ContentLoaderView.h"
#include "app/DialogView.h"
#include "app/HUDController.h"
#include "app/HintBarView.h"
#include "app/InputController.h"
#include "app/LanguagePageView.h"
#include "app/LoaderRotation.h"
#include "app/MenuButtonView.h"
#include "app/PermissionController.h"
#include "app/PrivacyPageView.h"
#include "app/RegionController.h"
#include "app/SoundController.h"
#include "app/SwapLoadIcon.h"
#include "app/TutorialLocationView.h"
#include "app/UIController.h"

// The strings are more than labels: AppController::BindModels finds controllers by type name
// through IsA, so "PermissionController", "RegionController" and "UIController" must stay the same
// here and in its binding table. If one side is renamed alone, the search finds nothing, an error
// is logged and that controller gets no model. A new component type needs its header included
// above and a line here.
void RegisterAppTypes() {
  engine::TypeRegistry::Register<AppController>("AppController");
  // Declared in AppController.h beside the controller, so it has no include of its own.
  engine::TypeRegistry::Register<ApplicationQuit>("ApplicationQuit");
  engine::TypeRegistry::Register<PermissionController>("PermissionController");
  engine::TypeRegistry::Register<RegionController>("RegionController");
  engine::TypeRegistry::Register<ConnectionChecker>("ConnectionChecker");
  engine::TypeRegistry::Register<UIController>("UIController");
  engine::TypeRegistry::Register<DialogView>("DialogView");
  engine::TypeRegistry::Register<HUDController>("HUDController");
  engine::TypeRegistry::Register<LoadingView>("LoadingView");
  engine::TypeRegistry::Register<ErrorDialogView>("ErrorDialogView");
  engine::TypeRegistry::Register<ContentLoaderView>("ContentLoaderView");
  engine::TypeRegistry::Register<SwapLoadIcon>("SwapLoadIcon");
  engine::TypeRegistry::Register<LoaderRotation>("LoaderRotation");
  engine::TypeRegistry::Register<LanguagePageView>("LanguagePageView");
  engine::TypeRegistry::Register<SoundController>("SoundController");
  engine::TypeRegistry::Register<InputController>("InputController");
  engine::TypeRegistry::Register<MenuButtonView>("MenuButtonView");
  engine::TypeRegistry::Register<PrivacyPageView>("PrivacyPageView");
  engine::TypeRegistry::Register<TutorialLocationView>("TutorialLocationView");
  engine::TypeRegistry::Register<HintBarView>("HintBarView");
}
