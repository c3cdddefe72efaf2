#pragma once
// Sits on the button animator's click state: when the state has been left, the click animation is over
// and the button tells its group.

#include "animation/StateMachineBehaviour.h"
#include "ar/WorldButtonView.h"
#include "engine/Object.h"

class ClickAnimationFinishedStateMachineBehavior : public engine::StateMachineBehaviour {
 public:
  engine::Ref<WorldButtonView> worldButtonView;
  void OnStateExit(engine::Animator& animator, const engine::AnimatorStateInfo& stateInfo, int layerIndex) override;
};

// The WorldButtonView on the animator's object or its nearest ancestor that has one.
WorldButtonView* FindWorldButtonView(engine::Animator& animator);
