/*
 * Relays the events of its world buttons as group events and drives their visibility, sound,
 * animations and loading display. Start wires the handlers and caches the model button; loading
 * calls go to that button alone, and ModelButton searches again while the cached handle is empty.
 * Loops that activate, deactivate or animate buttons run over a copy of TrackerActions, so a
 * change to the list during those calls does not upset them.
 */
#include "ar/ButtonGroupView.h"

#include "engine/AudioSource.h"
#include "engine/FieldCodec.h"
#include "engine/SceneObject.h"

#include <typeinfo>

namespace {

// Together with the group's address this key identifies its listeners, so Unwire can remove them
// without keeping the lambdas.
constexpr const char* kWiring = "ButtonGroupView";

// Null matches nothing, not even another null, so a button without an action is never taken for
// the tapped one.
bool SameId(const ActionDataPtr& a, const ActionDataPtr& b) { return a && b && a->Id == b->Id; }

}  // namespace

void ButtonGroupView::Start() {
  Wire();
  ButtonWithModel = GetButtonWithModel();
  WorldButtonViewWithModel = ButtonWithModel ? ButtonWithModel->GetComponent<WorldButtonView>() : nullptr;
}

void ButtonGroupView::OnDestroy() { Unwire(); }

void ButtonGroupView::Wire() {
  // Without this guard a second call would register the handlers again.
  if (wired_) return;
  wired_ = true;
  // The handlers hold a handle to the group, so a button that outlives it never calls into freed memory.
  const engine::Ref<ButtonGroupView> self(this);
  for (const auto& ref : TrackerActions) {
    WorldButtonView* button = ref.Get();
    if (!button) continue;
    button->TriggerTapped.AddListener(this, kWiring, [self](ActionDataPtr data) {
      if (ButtonGroupView* group = self.Get()) group->OnButtonTriggerClicked.Invoke(std::move(data), self);
    });
    button->ClickAnimationFinished.AddListener(this, kWiring, [self](ActionDataPtr data) {
      if (ButtonGroupView* group = self.Get()) group->OnClickAnimationFinished.Invoke(std::move(data), self);
    });
    button->LoadingAnimationFinished.AddListener(this, kWiring, [self](ActionDataPtr data) {
      if (ButtonGroupView* group = self.Get()) group->OnLoadingAnimationFinished.Invoke(std::move(data), self);
    });
  }
}

// Works on the list as it is now, so it has to run before a wired button is taken out of
// TrackerActions. Clearing wired_ allows a later Wire.
void ButtonGroupView::Unwire() {
  for (const auto& ref : TrackerActions) {
    if (WorldButtonView* button = ref.Get()) {
      button->TriggerTapped.RemoveListener(this, kWiring);
      button->ClickAnimationFinished.RemoveListener(this, kWiring);
      button->LoadingAnimationFinished.RemoveListener(this, kWiring);
    }
  }
  wired_ = false;
}

engine::SceneObject* ButtonGroupView::GetButtonWithModel() const {
  for (const auto& ref : TrackerActions) {
    const WorldButtonView* button = ref.Get();
    const auto& data = button ? button->ImageTargetActionData : nullptr;
    if (!data) continue;
    const auto& value = *data;  // typeid of a named object: no call inside typeid
    // Compares the exact dynamic type: an action of a class derived from
    // ImageTargetModelActionData does not count, although a dynamic_cast would accept it.
    if (typeid(value) == typeid(ImageTargetModelActionData)) return &button->gameObject();
  }
  return nullptr;
}

WorldButtonView* ButtonGroupView::ModelButton() {
  // Also entered when the cached button has been destroyed. A search without result is not
  // remembered, so each call looks again until a button qualifies.
  if (!WorldButtonViewWithModel) {
    if (engine::SceneObject* object = GetButtonWithModel()) {
      ButtonWithModel = object;
      WorldButtonViewWithModel = object->GetComponent<WorldButtonView>();
    }
  }
  return WorldButtonViewWithModel.Get();
}

void ButtonGroupView::ActivateButtons() {
  // Taken before any button wakes: waking one may change what the group holds.
  const auto buttons = TrackerActions;
  // Outside loading this stays null, and no button has its loading state touched.
  const engine::Ref<WorldButtonView> model = CurrentlyLoading ? ModelButton() : nullptr;
  for (const auto& ref : buttons) {
    WorldButtonView* button = ref.Get();
    if (!button) continue;
    // Set before the button is activated, so it already has its loading state when it wakes.
    if (model && model == button) button->SetLoadingState(true);
    // The handle is asked again because the button may have gone during SetLoadingState.
    if (WorldButtonView* again = ref.Get()) again->gameObject().SetActive(true);
  }
}

void ButtonGroupView::DeactivateButtons() {
  const auto buttons = TrackerActions;
  for (const auto& ref : buttons) {
    if (WorldButtonView* button = ref.Get()) button->gameObject().SetActive(false);
  }
  // Clears only the button's display. CurrentlyLoading stays true, so the next ActivateButtons
  // puts the model button back into its loading state.
  if (CurrentlyLoading) {
    if (WorldButtonView* model = ModelButton()) model->SetLoadingState(false);
  }
}

void ButtonGroupView::ActivateAudioSourcesOnButtons(bool activate) {
  for (const auto& ref : TrackerActions) {
    WorldButtonView* button = ref.Get();
    if (!button) continue;
    if (engine::AudioSource* source = button->gameObject().GetComponentInChildren<engine::AudioSource>(true)) {
      source->SetEnabled(activate);
    }
  }
}

// With buttons A, B and C and the action of B, B plays the click animation while A and C hide.
// Matching goes by Id, so a different action object with the same Id counts too; a null action
// matches none and every button hides.
void ButtonGroupView::SetAnimatorStates(const ActionDataPtr& actionData) {
  const auto buttons = TrackerActions;
  for (const auto& ref : buttons) {
    WorldButtonView* button = ref.Get();
    if (!button) continue;
    if (SameId(button->ImageTargetActionData, actionData)) {
      button->PlayClickAnimation();
    } else {
      button->PlayHideAnimation();
    }
  }
}

void ButtonGroupView::HideAllButtons(const ActionDataPtr& actionData) {
  const auto buttons = TrackerActions;
  for (const auto& ref : buttons) {
    WorldButtonView* button = ref.Get();
    // The matching button is left untouched here, whereas SetAnimatorStates would start its click
    // animation.
    if (button && !SameId(button->ImageTargetActionData, actionData)) button->PlayHideAnimation();
  }
}

void ButtonGroupView::SetLoadingState(bool loading, bool /*failed: the failure signal has its own call*/) {
  // Stored even when no model button exists yet; ActivateButtons applies it once one can be found.
  CurrentlyLoading = loading;
  if (WorldButtonView* model = ModelButton()) model->SetLoadingState(loading);
}

void ButtonGroupView::SetContentLoadingProgressState(float progress) {
  if (WorldButtonView* model = ModelButton()) model->SetLoadingProgress(progress);
}

void ButtonGroupView::SetLoadLocalAnimation() {
  if (WorldButtonView* model = ModelButton()) model->SetLoadLocalAnimation();
}

void ButtonGroupView::SetLoadingFailedAnimation() {
  if (WorldButtonView* model = ModelButton()) model->ResetByFailAnimation();
}

void ButtonGroupView::Reflect(engine::TypeBuilder<ButtonGroupView>& t) {
  t.Field("CurrentlyLoading", &ButtonGroupView::CurrentlyLoading)
      .Operation("ActivateButtons", &ButtonGroupView::ActivateButtons)
      .Operation("DeactivateButtons", &ButtonGroupView::DeactivateButtons)
      .Operation("SetLoadLocalAnimation", &ButtonGroupView::SetLoadLocalAnimation)
      .Operation("SetLoadingFailedAnimation", &ButtonGroupView::SetLoadingFailedAnimation);
}
