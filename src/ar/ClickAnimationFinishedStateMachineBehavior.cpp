/*
 * Climbs from the animator's object to the nearest WorldButtonView and reports the end of its
 * click animation; without such a view nothing happens.
 */
#include "ar/ClickAnimationFinishedStateMachineBehavior.h"

#include "engine/SceneObject.h"

WorldButtonView* FindWorldButtonView(engine::Animator& animator) {
  for (engine::SceneObject* o = &animator.gameObject(); o; o = o->parent()) {
    if (auto* view = o->GetComponent<WorldButtonView>()) return view;
  }
  return nullptr;
}

void ClickAnimationFinishedStateMachineBehavior::OnStateExit(engine::Animator& animator,
                                                             const engine::AnimatorStateInfo&, int) {
  // Searched on each exit, so a change in the hierarchy is picked up.
  worldButtonView = FindWorldButtonView(animator);
  if (WorldButtonView* view = worldButtonView.Get()) view->ClickAnimationFinishedCallback();
}
