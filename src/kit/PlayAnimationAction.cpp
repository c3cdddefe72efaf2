/*
 * Plays through either a state machine or a clip player, chosen afresh on each play with the state
 * machine first. SetUp fills in missing references and names, a delayed call reaches
 * PlayAnimation, and Reset undoes only what a clip player did.
 */
#include "kit/PlayAnimationAction.h"

#include "engine/FieldCodec.h"
#include "kit/KitSupport.h"

namespace Raziroradu::Modules::Core {

void PlayAnimationAction::Reflect(engine::TypeBuilder<PlayAnimationAction>& t) {
  t.Base<ActionBase>()
      .Field("animationComponent", &PlayAnimationAction::animationComponent)
      .Field("animatiorComponent", &PlayAnimationAction::animatiorComponent)
      .Field("animationClipName", &PlayAnimationAction::animationClipName)
      .Field("animatiorStateName", &PlayAnimationAction::animatiorStateName)
      .Field("delay", &PlayAnimationAction::delay)
      .Operation("PlayAnimation", &PlayAnimationAction::PlayAnimation);
}

void PlayAnimationAction::SetUp() {
  if (!animationComponent && !animatiorComponent) {
    animationComponent = engine::Ref<engine::Animation>(gameObject().GetComponent<engine::Animation>());
  }
  // Looked up even when a clip player was assigned, so a state machine on the own object takes
  // precedence over it.
  if (!animatiorComponent) animatiorComponent = engine::Ref<engine::Animator>(gameObject().GetComponent<engine::Animator>());
  if (animationClipName.empty() && !animatiorComponent) {
    if (engine::Animation* player = animationComponent.Get(); player && player->clip) {
      animationClipName = engine::Animation::ClipName(*player->clip);
    }
  }
  if (animatiorStateName.empty()) animatiorStateName = "Take 001";
  // With neither player there is nothing to drive, so the action switches itself off.
  if (!animationComponent && !animatiorComponent) {
    WarnField(*this, "animationComponent", "no clip player or state machine given or found");
    IsActive = false;
  }
}

void PlayAnimationAction::PlayAnimation() {
  animationPlayed = true;
  if (engine::Animator* animator = animatiorComponent.Get()) {
    animator->Play(animatiorStateName, -1, 0.0f);
  } else if (engine::Animation* player = animationComponent.Get()) {
    player->Play(animationClipName);
  }
}

void PlayAnimationAction::Reset() {
  // Comes before the early return, so a pending play is dropped even if nothing has played yet.
  CancelInvoke("PlayAnimation");
  engine::Animation* player = animationComponent.Get();
  if (!animationPlayed || animatiorComponent || !player) return;
  // The clip is started so that the rewound first frame can be sampled onto the model; stopping
  // comes last to keep that pose.
  player->Play(animationClipName);
  player->Rewind();
  player->Sample();
  player->Play(animationClipName);
  player->Stop();
}

}  // namespace Raziroradu::Modules::Core
