#pragma once
// The tracking controller: wires found, lost and tap handling for every page of the data set.
// For now it takes the shared content-action record once the app context is initialised.

#include "app/Messages.h"
#include "app/Models.h"
#include "engine/Component.h"
#include "engine/TypeRegistry.h"
#include "msgbus/Controller.h"

class CustomImageTargetController : public engine::Component, public msgbus::Controller<ImageTargetModel> {
 public:
  ContentActionModel* contentActionModel() const { return contentActionModel_; }
  static void Reflect(engine::TypeBuilder<CustomImageTargetController>& t);

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  void OnAppContextInitialized(const AppContextInitializedMessage&);
  ContentActionModel* contentActionModel_ = nullptr;
};
