#pragma once
// The tracking controller: wires every page of the data set. A found page shows its buttons (or keeps them
// down while a scenario is shown), a lost one resets them and hides a scenario placed on it; a tap becomes
// ValidateAndPrepareActionMessage, the end of a click or loading animation PerformActionMessage. A pause
// tears every page down. Bound to the ImageTargetModel at start.

#include "app/Messages.h"
#include "app/Models.h"
#include "ar/ButtonGroupView.h"
#include "engine/Component.h"
#include "engine/TypeRegistry.h"
#include "imagetarget/ImageTargetBehaviour.h"
#include "msgbus/Controller.h"

#include <memory>

namespace Raziroradu::AR {

class CustomImageTargetController : public engine::Component, public msgbus::Controller<ImageTargetModel> {
 public:
  // The dispatcher's record, or null once its controller has dropped it.
  ContentActionModel* contentActionModel() const { return contentActionModel_.lock().get(); }
  static void Reflect(engine::TypeBuilder<CustomImageTargetController>& t);

 protected:
  void Awake() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  void OnAppContextInitialized(const AppContextInitializedMessage&);
  void OnConstructionComplete(const ImageTargetsConstructionCompleteMessage& message);
  void OnActionIsValid(const ActionIsValidMessage&);
  void OnMenuOpened(const MenuOpenedMessage& message);
  // Named apart from the engine's OnApplicationPause(bool) hook, which it would otherwise hide.
  void OnApplicationPauseMessage(const ApplicationPauseMessage&);

  void OnTargetFound(imagetarget::ImageTargetBehaviour& target);
  void OnTargetLost(imagetarget::ImageTargetBehaviour& target);
  void ResetLostPage(ButtonGroupView& group);
  void OnButtonTriggerTapped(const ActionDataPtr& data, const engine::Ref<ButtonGroupView>& group);
  void OnClickAnimationFinished(const ActionDataPtr& data, const engine::Ref<ButtonGroupView>& group);
  void OnLoadingAnimationFinished(const ActionDataPtr& data, const engine::Ref<ButtonGroupView>& group);

  void Wire(imagetarget::ImageTargetBehaviour& target);
  void Unwire(imagetarget::ImageTargetBehaviour& target);

  // Owned by the dispatcher's controller, so only a weak handle is kept.
  std::weak_ptr<ContentActionModel> contentActionModel_;
};

}  // namespace Raziroradu::AR
