#pragma once
// The buttons of one catalogue page. It forwards its buttons' taps and animation ends, with itself
// attached, to whoever listens (the tracking controller), and offers the operations that show, hide,
// silence, animate and put into a loading state its buttons. The first button whose action is exactly a
// Model action is the model button: the only one that shows a scenario's loading.

#include "app/ContentButtonGroup.h"
#include "ar/WorldButtonView.h"
#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/TypeRegistry.h"

#include <vector>

class ButtonGroupView : public engine::Component, public ContentButtonGroup {
 public:
  using GroupEvent = engine::Event<ActionDataPtr, engine::Ref<ButtonGroupView>>;

  std::vector<engine::Ref<WorldButtonView>> TrackerActions;
  GroupEvent OnButtonTriggerClicked;
  GroupEvent OnClickAnimationFinished;
  GroupEvent OnLoadingAnimationFinished;
  bool CurrentlyLoading = false;
  engine::Ref<WorldButtonView> WorldButtonViewWithModel;
  engine::Ref<engine::SceneObject> ButtonWithModel;

  void ActivateButtons();
  void DeactivateButtons();
  void ActivateAudioSourcesOnButtons(bool activate);
  void SetAnimatorStates(const ActionDataPtr& actionData);
  void HideAllButtons(const ActionDataPtr& actionData);
  void SetLoadingState(bool loading, bool failed) override;
  void SetContentLoadingProgressState(float progress) override;
  void SetLoadLocalAnimation() override;
  void SetLoadingFailedAnimation() override;
  engine::SceneObject* GetButtonWithModel() const;

  static void Reflect(engine::TypeBuilder<ButtonGroupView>& t);

 protected:
  void Start() override;
  void OnDestroy() override;

 private:
  // The model button, found on demand if asked before the first frame.
  WorldButtonView* ModelButton();
  void Wire();
  void Unwire();
  bool wired_ = false;
};
