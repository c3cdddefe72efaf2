#pragma once
// The tracking controller: wires found, lost and tap handling for every page of the data set.
// For now it takes the shared content-action record once the app context is initialised.

#include "app/Messages.h"
#include "app/Models.h"
#include "engine/Component.h"
#include "engine/TypeRegistry.h"
#include "msgbus/Controller.h"

#include <memory>

class CustomImageTargetController : public engine::Component, public msgbus::Controller<ImageTargetModel> {
 public:
  // The dispatcher's record, or null once its controller has dropped it.
  ContentActionModel* contentActionModel() const { return contentActionModel_.lock().get(); }
  static void Reflect(engine::TypeBuilder<CustomImageTargetController>& t);

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  void OnAppContextInitialized(const AppContextInitializedMessage&);
  // Owned by the dispatcher's controller, so only a weak handle is kept.
  std::weak_ptr<ContentActionModel> contentActionModel_;
};
