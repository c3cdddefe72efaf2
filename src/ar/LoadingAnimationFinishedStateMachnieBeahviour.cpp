/*
 * Looks the button up from the animator on every exit and passes the event on; without a button
 * nothing happens.
 */
#include "ar/LoadingAnimationFinishedStateMachnieBeahviour.h"

void LoadingAnimationFinishedStateMachnieBeahviour::OnStateExit(engine::Animator& animator,
                                                                const engine::AnimatorStateInfo&, int) {
  worldButtonView = FindWorldButtonView(animator);
  if (WorldButtonView* view = worldButtonView.Get()) view->LoadingAnimationFinishedCallback();
}
