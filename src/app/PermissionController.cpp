/*
 * Answers a RequestPermissionsMessage with PermissionsAcceptedMessage once the platform's
 * permissions are held: camera on iOS, camera and external storage elsewhere. If one is missing, a
 * hint dialog goes out on the bus, its accept callback starts the system request, and the
 * completion handler checks again. A refusal on the Android path posts a dialog whose callback
 * restarts the check, which closes the loop. The controller keeps no permission state of its own,
 * and each step asks the permission service afresh.
 */
#include "app/PermissionController.h"

#include "engine/Application.h"
#include "engine/FieldCodec.h"
#include "engine/Log.h"
#include "localization/LocalizationManager.h"
#include "msgbus/MessageBus.h"
#include "native/PermissionService.h"

using localization::LocalizationManager;
using msgbus::MessageBus;

void PermissionController::Awake() { MessageBus::AddListener(this, &PermissionController::OnRequestPermissions); }

void PermissionController::OnDestroy() { MessageBus::RemoveListener(this, &PermissionController::OnRequestPermissions); }

bool PermissionController::IsIOS() const { return engine::Application::platform() == engine::RuntimePlatform::IPhonePlayer; }

bool PermissionController::WritePermissionGranted() const {
  return native::PermissionService::Instance().Check(native::Permissions::AndroidWriteExternalStorage);
}

bool PermissionController::CameraPermissionGranted() const {
  return native::PermissionService::Instance().Check(IsIOS() ? native::Permissions::IOSCamera
                                                             : native::Permissions::AndroidCamera);
}

void PermissionController::OnRequestPermissions(const RequestPermissionsMessage&) {
  if (IsIOS()) {
    RequestIOSPermissions();
  } else {
    RequestAndroidPermissions();
  }
}

// Entry point of both the first request and the retry from the no-permission dialog. A permission
// granted in the meantime therefore counts, and when both are held no dialog appears.
void PermissionController::RequestAndroidPermissions() {
  if (WritePermissionGranted() && CameraPermissionGranted()) {
    MessageBus::Post(PermissionsAcceptedMessage{});
    return;
  }
  // The callback runs only after the dialog is dismissed, when this component may already be
  // destroyed, so it holds a Ref and tests it before the call.
  engine::Ref<PermissionController> self(this);
  MessageBus::Post(ShowDialogMessage(LocalizationManager::GetTranslation("HINT_TITLE"), "",
                                     LocalizationManager::GetTranslation("HINT_USAGE_ANDROID"), DialogType::Hint, [self] {
                                       if (self) self->OnPermissionHintAcceptedCallback();
                                     }));
}

void PermissionController::OnPermissionHintAcceptedCallback() {
  engine::Log::Info("OnPermissionHintAcceptedCallback");
  engine::Ref<PermissionController> self(this);
  if (IsIOS()) {
    native::PermissionService::Instance().Request({native::Permissions::IOSCamera}, [self](const auto&) {
      if (self) self->OnIOSPermissionRequestCompleted();
    });
    return;
  }
  // Both permissions are requested together even if one is already held. The answers are ignored
  // because the completion handler reads the current state itself.
  native::PermissionService::Instance().Request(
      {native::Permissions::AndroidWriteExternalStorage, native::Permissions::AndroidCamera},
      [self](const std::vector<native::PermissionAnswer>&) {
        if (self) self->OnAndroidPermissionRequestCompleted({});
      });
}

// The result parameter is unused. Storage is reported before camera: with both refused the user
// sees the storage text first, and the camera text only once storage is granted and camera is
// still missing.
void PermissionController::OnAndroidPermissionRequestCompleted(const std::vector<std::string>&) {
  const bool storage = WritePermissionGranted();
  const bool camera = CameraPermissionGranted();
  if (storage && camera) {
    MessageBus::Post(PermissionsAcceptedMessage{});
  } else if (!storage) {
    MessageBus::Post(GetAndroidPermissionDialogMessage(false));
  } else {
    MessageBus::Post(GetAndroidPermissionDialogMessage(true));
  }
}

// The flag selects only the description text; title, type and retry callback are the same for both
// permissions.
ShowDialogMessage PermissionController::GetAndroidPermissionDialogMessage(bool camera) {
  engine::Ref<PermissionController> self(this);
  return ShowDialogMessage(LocalizationManager::GetTranslation("USAGE_TITLE"), "",
                           LocalizationManager::GetTranslation(camera ? "ANDROID_CAMERA_HINT_DESC"
                                                                      : "ANDROID_EXTERNAL_WRITE_HINT_DESC"),
                           DialogType::NoPermissionAndroid, [self] {
                             if (self) self->RequestAndroidPermissions();
                           });
}

void PermissionController::RequestIOSPermissions() {
  if (CameraPermissionGranted()) {
    MessageBus::Post(PermissionsAcceptedMessage{});
    return;
  }
  engine::Ref<PermissionController> self(this);
  MessageBus::Post(ShowDialogMessage(LocalizationManager::GetTranslation("HINT_TITLE"), "",
                                     LocalizationManager::GetTranslation("HINT_USAGE_IOS"), DialogType::Hint, [self] {
                                       if (self) self->OnPermissionHintAcceptedCallback();
                                     }));
}

void PermissionController::OnIOSPermissionRequestCompleted() {
  if (CameraPermissionGranted()) {
    MessageBus::Post(PermissionsAcceptedMessage{});
  } else {
    MessageBus::Post(GetIOSCameraPermissionDialogMessage());
  }
}

// Passes no callback, so unlike the Android dialog this one does not lead back to a new check. The
// iOS flow rests here until another RequestPermissionsMessage arrives.
ShowDialogMessage PermissionController::GetIOSCameraPermissionDialogMessage() {
  return ShowDialogMessage(LocalizationManager::GetTranslation("USAGE_TITLE"), "",
                           LocalizationManager::GetTranslation("IOS_CAMERA_HINT_DESC"), DialogType::NoPermissionIOS,
                           nullptr);
}

void PermissionController::Reflect(engine::TypeBuilder<PermissionController>&) {}
