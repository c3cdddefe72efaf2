#pragma once
// Sits on the button animator's loading state: leaving it ends the loading animation, and the button tells
// its group. (The type name is the one the button animators' files use.)

#include "ar/ClickAnimationFinishedStateMachineBehavior.h"

class LoadingAnimationFinishedStateMachnieBeahviour : public engine::StateMachineBehaviour {
 public:
  engine::Ref<WorldButtonView> worldButtonView;
  void OnStateExit(engine::Animator& animator, const engine::AnimatorStateInfo& stateInfo, int layerIndex) override;
};
