#include "ar/CustomImageTargetController.h"

#include "engine/FieldCodec.h"
#include "msgbus/MessageBus.h"
#include "msgbus/Models.h"

void CustomImageTargetController::Awake() {
  msgbus::MessageBus::AddListener(this, &CustomImageTargetController::OnAppContextInitialized);
}

void CustomImageTargetController::OnDestroy() {
  msgbus::MessageBus::RemoveListener(this, &CustomImageTargetController::OnAppContextInitialized);
}

void CustomImageTargetController::OnAppContextInitialized(const AppContextInitializedMessage&) {
  contentActionModel_ = msgbus::Models::FirstWeak<ContentActionModel>();
}

void CustomImageTargetController::Reflect(engine::TypeBuilder<CustomImageTargetController>&) {}
