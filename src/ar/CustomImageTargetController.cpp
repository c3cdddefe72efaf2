/*
 * Turns target and button events into bus messages and keeps the shared ImageTargetModel in step.
 * OnConstructionComplete stores the pages and wires them; a found page's button group joins
 * ActiveButtonGroupViews and a lost one leaves it. A tap is posted for validation, the approval
 * starts the click animation, and the end of that animation posts the request to perform the
 * action. A pause message unwires and destroys the pages.
 */
#include "ar/CustomImageTargetController.h"

#include "ar/ContentContainerView.h"
#include "engine/FieldCodec.h"
#include "engine/Log.h"
#include "engine/SceneManager.h"
#include "engine/SceneObject.h"
#include "msgbus/MessageBus.h"
#include "msgbus/Models.h"

namespace Raziroradu::AR {
namespace {

constexpr const char* kWiring = "CustomImageTargetController";

}  // namespace

// Each listener added here has its counterpart in OnDestroy, so a new handler needs a line in
// both.
void CustomImageTargetController::Awake() {
  msgbus::MessageBus::AddListener(this, &CustomImageTargetController::OnAppContextInitialized);
  msgbus::MessageBus::AddListener(this, &CustomImageTargetController::OnConstructionComplete);
  msgbus::MessageBus::AddListener(this, &CustomImageTargetController::OnActionIsValid);
  msgbus::MessageBus::AddListener(this, &CustomImageTargetController::OnMenuOpened);
  msgbus::MessageBus::AddListener(this, &CustomImageTargetController::OnApplicationPauseMessage);
}

void CustomImageTargetController::OnDestroy() {
  msgbus::MessageBus::RemoveListener(this, &CustomImageTargetController::OnAppContextInitialized);
  msgbus::MessageBus::RemoveListener(this, &CustomImageTargetController::OnConstructionComplete);
  msgbus::MessageBus::RemoveListener(this, &CustomImageTargetController::OnActionIsValid);
  msgbus::MessageBus::RemoveListener(this, &CustomImageTargetController::OnMenuOpened);
  msgbus::MessageBus::RemoveListener(this, &CustomImageTargetController::OnApplicationPauseMessage);
}

// Takes the handlers off the pages, since they call straight into this component. Enabling it
// again does not restore them; wiring happens in OnConstructionComplete.
void CustomImageTargetController::OnDisable() {
  if (!Model()) return;
  for (const auto& ref : Model()->ImageTargetBehaviours) {
    if (imagetarget::ImageTargetBehaviour* target = ref.Get()) Unwire(*target);
  }
}

void CustomImageTargetController::OnAppContextInitialized(const AppContextInitializedMessage&) {
  // Held weakly, so this component does not keep the model alive. Its users lock it first and
  // treat null, also the state before this message, as no active content.
  contentActionModel_ = msgbus::Models::FirstWeak<ContentActionModel>();
}

// The lambdas capture a bare this, so they must be gone before the component is; Unwire finds them
// by this and kWiring. A target without a ButtonGroupView still reports found and lost.
void CustomImageTargetController::Wire(imagetarget::ImageTargetBehaviour& target) {
  target.SubscribeFound(this, kWiring, [this](imagetarget::ImageTargetBehaviour& t) { OnTargetFound(t); });
  target.SubscribeLost(this, kWiring, [this](imagetarget::ImageTargetBehaviour& t) { OnTargetLost(t); });
  if (auto* group = target.gameObject().GetComponent<ButtonGroupView>()) {
    group->OnButtonTriggerClicked.AddListener(this, kWiring, [this](ActionDataPtr d, engine::Ref<ButtonGroupView> g) {
      OnButtonTriggerTapped(d, g);
    });
    group->OnClickAnimationFinished.AddListener(this, kWiring, [this](ActionDataPtr d, engine::Ref<ButtonGroupView> g) {
      OnClickAnimationFinished(d, g);
    });
    group->OnLoadingAnimationFinished.AddListener(
        this, kWiring, [this](ActionDataPtr d, engine::Ref<ButtonGroupView> g) { OnLoadingAnimationFinished(d, g); });
  }
}

void CustomImageTargetController::Unwire(imagetarget::ImageTargetBehaviour& target) {
  if (auto* group = target.gameObject().GetComponent<ButtonGroupView>()) {
    group->OnButtonTriggerClicked.RemoveListener(this, kWiring);
    group->OnClickAnimationFinished.RemoveListener(this, kWiring);
    group->OnLoadingAnimationFinished.RemoveListener(this, kWiring);
  }
  target.UnsubscribeFound(this, kWiring);
  target.UnsubscribeLost(this, kWiring);
}

void CustomImageTargetController::OnConstructionComplete(const ImageTargetsConstructionCompleteMessage& message) {
  if (!Model()) return;
  Model()->ImageTargetBehaviours = message.TargetBehavioursList;
  engine::Log::Info("Completed Building Scene!");
  for (const auto& ref : Model()->ImageTargetBehaviours) {
    if (imagetarget::ImageTargetBehaviour* target = ref.Get()) Wire(*target);
  }
}

void CustomImageTargetController::OnTargetFound(imagetarget::ImageTargetBehaviour& target) {
  ImageTargetModel& model = *Model();
  // Set before the message goes out, so that its listeners already see the new state.
  model.TargetFound = true;
  engine::Log::Warning("OnTargetFoundHandler");
  msgbus::MessageBus::Post(TargetFoundMessage{});
  // The page may have gone while the message was delivered.
  const engine::Ref<imagetarget::ImageTargetBehaviour> page(&target);
  if (!page) return;
  auto* group = target.gameObject().GetComponent<ButtonGroupView>();
  if (!group) return;
  // The group counts as tracked even if its buttons stay hidden below, so that losing the page
  // later is handled in full.
  model.ActiveButtonGroupViews.emplace_back(group);
  if (const auto content = contentActionModel_.lock(); content && content->ModelActive) {
    group->DeactivateButtons();
    return;
  }
  group->ActivateButtons();
  // Comes after the activation: with the menu open the buttons appear, but their sound stays off
  // until the menu closes.
  if (model.MenuOpen) group->ActivateAudioSourcesOnButtons(false);
}

void CustomImageTargetController::OnTargetLost(imagetarget::ImageTargetBehaviour& target) {
  ImageTargetModel& model = *Model();
  model.TargetFound = false;
  engine::Log::Warning("OnTargetLostHandler");
  auto* group = target.gameObject().GetComponent<ButtonGroupView>();
  if (group) ResetLostPage(*group);
  auto& active = model.ActiveButtonGroupViews;
  for (auto it = active.begin(); it != active.end(); ++it) {
    if (group && *it == group) {
      // Erasing invalidates the iterator, so the loop must stop here. One find added one entry,
      // and one loss removes one.
      active.erase(it);
      break;
    }
  }
  // Groups of pages destroyed meanwhile no longer count as tracked.
  active.erase(std::remove_if(active.begin(), active.end(), [](const auto& g) { return !g; }), active.end());
  // With pages A and B tracked, losing A posts nothing; losing B empties the list and posts the
  // message.
  if (active.empty()) msgbus::MessageBus::Post(TargetLostMessage{});
}

// Takes a page back to its buttons: shows them, turns their sound on and switches off content that
// was displayed, so that the next find starts from the buttons.
void CustomImageTargetController::ResetLostPage(ButtonGroupView& group) {
  const engine::Ref<ButtonGroupView> ref(&group);
  group.ActivateButtons();
  // Waking the buttons may run code that destroys the group; the handle is then empty and the
  // reference must not be used.
  if (!ref) return;
  group.ActivateAudioSourcesOnButtons(true);
  auto* container = group.gameObject().GetComponentInChildren<ContentContainerView>(true);
  // Without content under the page, the active scene and ModelActive are left alone.
  if (!container || container->gameObject().children().empty()) return;
  if (engine::Scene* main = engine::SceneManager::GetSceneByName("AR")) engine::SceneManager::SetActiveScene(main);
  // The content is hidden, not destroyed, and remains the container's first child.
  container->gameObject().children().front()->SetActive(false);
  // If this stayed true, OnTargetFound would go on hiding the buttons of each page it finds.
  if (const auto content = contentActionModel_.lock()) content->ModelActive = false;
}

void CustomImageTargetController::OnButtonTriggerTapped(const ActionDataPtr& data,
                                                        const engine::Ref<ButtonGroupView>& group) {
  if (!Model()) return;
  // Stored before posting because OnActionIsValid reads it, and the answer could arrive while Post
  // is still running.
  Model()->TappeActionData = data;
  msgbus::MessageBus::Post(ValidateAndPrepareActionMessage(data, group));
}

void CustomImageTargetController::OnActionIsValid(const ActionIsValidMessage&) {
  if (!Model()) return;
  // A copy, so that pages found or lost during these calls do not disturb the loop. Across the
  // tracked pages, buttons with the tapped action's Id play the click animation and the others
  // hide.
  const auto groups = Model()->ActiveButtonGroupViews;
  for (const auto& ref : groups) {
    if (ButtonGroupView* group = ref.Get()) group->SetAnimatorStates(Model()->TappeActionData);
  }
}

void CustomImageTargetController::OnClickAnimationFinished(const ActionDataPtr& data,
                                                           const engine::Ref<ButtonGroupView>& group) {
  msgbus::MessageBus::Post(PerformActionMessage(data, group));
}

void CustomImageTargetController::OnLoadingAnimationFinished(const ActionDataPtr& data,
                                                             const engine::Ref<ButtonGroupView>& group) {
  // Has to precede the check below, which reads PerformAccepted as the answer to this message.
  msgbus::MessageBus::Post(PerformActionMessage(data, group));
  if (!Model()) return;
  // The end of a cancelled or superseded load's animation is refused by the dispatcher; it must not hide
  // the buttons of the load that replaced it.
  if (const auto content = contentActionModel_.lock(); content && !content->PerformAccepted) return;
  const auto groups = Model()->ActiveButtonGroupViews;
  for (const auto& ref : groups) {
    if (ButtonGroupView* g = ref.Get()) g->HideAllButtons(data);
  }
}

void CustomImageTargetController::OnMenuOpened(const MenuOpenedMessage& message) {
  if (!Model()) return;
  engine::Log::Info("MenuOpened");
  Model()->MenuOpen = message.Open;
  // Opening only records the flag, which OnTargetFound consults; the rest is for closing.
  if (message.Open) return;
  const auto groups = Model()->ActiveButtonGroupViews;
  for (const auto& ref : groups) {
    if (ButtonGroupView* group = ref.Get()) group->ActivateAudioSourcesOnButtons(true);
  }
  // Tells listeners that a target is still found now that the menu has closed.
  if (Model()->TargetFound) msgbus::MessageBus::Post(TargetFoundOnMenuCloseMessage{});
}

// The message's content is not looked at, so each ApplicationPauseMessage tears the pages down.
void CustomImageTargetController::OnApplicationPauseMessage(const ApplicationPauseMessage&) {
  if (!Model()) return;
  const auto pages = Model()->ImageTargetBehaviours;
  for (const auto& ref : pages) {
    imagetarget::ImageTargetBehaviour* target = ref.Get();
    if (!target) continue;
    // Done before the destruction, so a lost event raised by it no longer reaches OnTargetLost.
    Unwire(*target);
    engine::SceneObject::Destroy(&target->gameObject());
  }
  // Both lists are emptied at once, so later handlers meet no handles to the old pages; the next
  // OnConstructionComplete supplies new ones.
  Model()->ActiveButtonGroupViews.clear();
  Model()->ImageTargetBehaviours.clear();
}

void CustomImageTargetController::Reflect(engine::TypeBuilder<CustomImageTargetController>&) {}

}  // namespace Raziroradu::AR
