/*
 * Drives start-up as a chain of bus messages and coroutines. Awake claims the static instance and
 * creates the model; Start binds the other controllers, stores the profile and waits for the boot
 * message. Boot asks for the safety dialog, its acceptance starts the permission step, and that
 * step's acceptance loads the main scene. Each stage starts only when the answer to the previous
 * one arrives. Once the scene is loaded, pausing and resuming are also reported on the bus.
 */
#include "app/AppController.h"

#include "app/Models.h"
#include "app/ProfileResolution.h"
#include "engine/Application.h"
#include "engine/FieldCodec.h"
#include "engine/Log.h"
#include "engine/SceneManager.h"
#include "engine/SceneObject.h"
#include "localization/LocalizationManager.h"
#include "msgbus/MessageBus.h"
#include "msgbus/ModelBoundController.h"

#include <functional>

void AppController::Awake() {
  // A second controller gives way to the first. Its isInstance_ stays false, so Start and
  // OnApplicationPause do nothing for it and OnDestroy leaves Instance alone.
  if (Instance && Instance.Get() != this) {
    engine::SceneObject::Destroy(this);
    return;
  }
  isInstance_ = true;
  Instance = engine::Ref<AppController>(this);
  Model = std::make_shared<AppModel>();
  // The main scene is loaded in Single mode, which would otherwise remove this object along with
  // the old scene.
  engine::SceneManager::DontDestroyOnLoad(&gameObject());
  engine::Screen::SetSleepTimeout(engine::Screen::NeverSleep);
  localization::LocalizationManager::UpdateSources();
}

namespace {

// The controller whose registered type has this name, on the root object or below it.
msgbus::ModelBoundController* FindController(engine::SceneObject& root, const std::string& typeName) {
  // Depth first: an object's own components come before its children, and the first match ends the
  // search. A std::function is used because the lambda has to call itself by name.
  std::function<msgbus::ModelBoundController*(engine::SceneObject&)> search = [&](engine::SceneObject& o) -> msgbus::ModelBoundController* {
    for (const auto& c : o.components()) {
      if (c->Type() && c->Type()->IsA(typeName)) {
        // A component whose type name matches but which is not a ModelBoundController is passed
        // over, and the search goes on.
        if (auto* bound = dynamic_cast<msgbus::ModelBoundController*>(c.get())) return bound;
      }
    }
    for (const auto& child : o.children()) {
      if (auto* found = search(*child)) return found;
    }
    return nullptr;
  };
  return search(root);
}

}  // namespace

void AppController::BindModels() {
  struct Binding {
    const char* controller;
    // A factory, not a ready model, so a model is only created once its controller has been found.
    std::function<std::shared_ptr<msgbus::Model>()> create;
  };
  const Binding bindings[] = {
      {"PermissionController", [] { return std::make_shared<PermissionModel>(); }},
      {"DataSetLoadingController", [] { return std::make_shared<DataSetLoadingModel>(); }},
      {"RegionController", [] { return std::make_shared<RegionModel>(); }},
      {"CustomImageTargetController", [] { return std::make_shared<ImageTargetModel>(); }},
      {"UIController", [] { return std::make_shared<UIModel>(); }},
      {"ContentActionController", [] { return std::make_shared<ContentActionModel>(); }},
  };
  for (const auto& b : bindings) {
    msgbus::ModelBoundController* controller = FindController(gameObject(), b.controller);
    if (!controller) {
      engine::Log::Error(std::string("AppController::BindModels(): no ") + b.controller + " on the root object");
      // One missing controller is logged and does not keep the others from getting their models.
      continue;
    }
    if (!controller->BindModel(b.create())) {
      engine::Log::Error(std::string("AppController::BindModels(): ") + b.controller + " refused its model");
    }
  }
}

void AppController::Start() {
  if (!isInstance_) return;
  BindModels();
  // Model was created in Awake.
  Model->ProfileResolution = SelectProfile();
  msgbus::MessageBus::Post(AppContextInitializedMessage{});
  msgbus::MessageBus::AddListener(this, &AppController::OnStartBootHandler);
}

void AppController::OnDestroy() {
  // Boot and the permission step add a listener each time they run, so a repeated "StartApp" leaves
  // more than one registration; every one goes, or the bus would call into a dead controller.
  while (msgbus::MessageBus::RemoveListener(this, &AppController::OnPermissionsAcceptedHandler)) {
  }
  while (msgbus::MessageBus::RemoveListener(this, &AppController::OnSafetyDialogAcceptedHandler)) {
  }
  while (msgbus::MessageBus::RemoveListener(this, &AppController::OnStartBootHandler)) {
  }
  if (isInstance_ && Instance.Get() == this) {
    Instance.Reset();
  }
}

// Chooses by screen height in pixels, bounds included: 479 gives Low, 480 to 719 Medium, and 720
// or more High.
std::string AppController::SelectProfile() {
  const int h = engine::Screen::height();
  if (h <= 479) return ToString(ProfileResolution::Low);
  if (h <= 719) return ToString(ProfileResolution::Medium);
  return ToString(ProfileResolution::High);
}

void AppController::OnStartBootHandler(const StartBootMessage&) { Boot(); }

void AppController::Boot() {
  engine::Log::Info("Boot...");
  // Registered before the post, so that an answer given while the message is being delivered is
  // not missed.
  msgbus::MessageBus::AddListener(this, &AppController::OnSafetyDialogAcceptedHandler);
  msgbus::MessageBus::Post(ShowSafetyUsageDialogMessage{});
}

void AppController::OnSafetyDialogAcceptedHandler(const SafetyDialogAcceptedMessage&) { StartRoutine(RequestPermission()); }

engine::Routine AppController::RequestPermission() {
  co_await engine::WaitForEndOfFrame{};
  if (engine::Application::isMobilePlatform()) {
    msgbus::MessageBus::AddListener(this, &AppController::OnPermissionsAcceptedHandler);
    msgbus::MessageBus::Post(RequestPermissionsMessage{});
  } else {
    // The dialog may be answered after this controller is gone, so the callback holds a reference
    // it can test, not a bare this.
    engine::Ref<AppController> self(this);
    msgbus::MessageBus::Post(ShowDialogMessage(localization::LocalizationManager::GetTranslation("HINT_TITLE"), "",
                                               localization::LocalizationManager::GetTranslation("HINT_USAGE_ANDROID"),
                                               DialogType::Hint, [self] {
                                                 if (self) self->OnPermissionHintAcceptedCallback();
                                               }));
  }
}

void AppController::OnPermissionHintAcceptedCallback() { StartRoutine(LoadMainScene()); }

void AppController::OnPermissionsAcceptedHandler(const PermissionsAcceptedMessage&) { StartRoutine(LoadMainScene()); }

// Posts the loading messages around the asynchronous load, so listeners can show progress. The
// completion message waits for the end of the frame after the load.
engine::Routine AppController::LoadMainScene() {
  msgbus::MessageBus::Post(StartLoadingMessage{});
  auto op = engine::SceneManager::LoadSceneAsync(mainSceneName, engine::LoadSceneMode::Single);
  co_await engine::WaitFor(op);
  co_await engine::WaitForEndOfFrame{};
  msgbus::MessageBus::Post(SceneLoadingCompleteMessage{});
  engine::Log::Info("Main Scene Loaded!");
  // Set last: until now OnApplicationPause ignores pauses, so none is reported in the middle of
  // loading.
  mainSceneLoaded = true;
}

void AppController::OnApplicationPause(bool paused) {
  if (!isInstance_ || !mainSceneLoaded) return;
  if (paused) {
    engine::Log::Info("Pause");
    msgbus::MessageBus::Post(ApplicationPauseMessage{});
  } else {
    engine::Log::Info("Pause End");
    // Resuming posts the same message as a finished load, so its listeners must cope with
    // receiving it more than once.
    msgbus::MessageBus::Post(SceneLoadingCompleteMessage{});
  }
}

void AppController::Reflect(engine::TypeBuilder<AppController>& t) { t.Field("mainSceneName", &AppController::mainSceneName); }
