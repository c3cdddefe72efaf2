#pragma once
// Makes sure the camera (and on Android storage) permissions are granted before the main scene
// loads: checks, explains in a hint dialog, asks the system, and loops through a no-permission
// dialog until everything is granted.

#include "app/Messages.h"
#include "app/Models.h"
#include "engine/Component.h"
#include "engine/TypeRegistry.h"
#include "msgbus/Controller.h"

#include <string>
#include <vector>

class PermissionController : public engine::Component, public msgbus::Controller<PermissionModel> {
 public:
  void RequestAndroidPermissions();
  void OnPermissionHintAcceptedCallback();
  void OnAndroidPermissionRequestCompleted(const std::vector<std::string>& result);
  void RequestIOSPermissions();
  void OnIOSPermissionRequestCompleted();
  ShowDialogMessage GetIOSCameraPermissionDialogMessage();
  ShowDialogMessage GetAndroidPermissionDialogMessage(bool camera);

  bool WritePermissionGranted() const;
  bool CameraPermissionGranted() const;
  static void Reflect(engine::TypeBuilder<PermissionController>& t);

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  void OnRequestPermissions(const RequestPermissionsMessage&);
  bool IsIOS() const;
};
