#pragma once
// The bootstrap: brings the app from launch to the loaded main scene and keeps it there across
// pauses. Sits on the persistent root object, binds the model-bound controllers, chooses the video
// profile and drives the start-up chain of messages.

#include "app/AppModel.h"
#include "app/Messages.h"
#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/Routine.h"
#include "engine/TypeRegistry.h"

#include <memory>
#include <string>

class AppController : public engine::Component {
 public:
  static inline engine::Ref<AppController> Instance;
  static inline std::shared_ptr<AppModel> Model;

  std::string mainSceneName = "AR";
  bool mainSceneLoaded = false;

  void Boot();
  engine::Routine RequestPermission();
  engine::Routine LoadMainScene();
  static std::string SelectProfile();

  void OnStartBootHandler(const StartBootMessage&);
  void OnSafetyDialogAcceptedHandler(const SafetyDialogAcceptedMessage&);
  void OnPermissionsAcceptedHandler(const PermissionsAcceptedMessage&);
  void OnPermissionHintAcceptedCallback();

  static void Reflect(engine::TypeBuilder<AppController>& t);

 protected:
  void Awake() override;
  void Start() override;
  void OnDestroy() override;
  void OnApplicationPause(bool paused) override;

 private:
  void BindModels();
  bool isInstance_ = false;
};

// An empty component with no behaviour.
class ApplicationQuit : public engine::Component {};
