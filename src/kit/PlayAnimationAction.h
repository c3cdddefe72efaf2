#pragma once
// Plays an animation `delay` seconds after each execution: the state animatiorStateName ("Take 001"
// when empty) of the state machine on all layers when there is one, otherwise the clip
// animationClipName (the clip player's default clip when empty). Reset cancels what is pending and
// leaves a clip-played model in the clip's first-frame pose, stopped.

#include "animation/Animation.h"
#include "animation/Animator.h"
#include "kit/ActionBase.h"

#include <string>

namespace Raziroradu::Modules::Core {

class PlayAnimationAction : public ActionBase {
 public:
  engine::Ref<engine::Animation> animationComponent;
  engine::Ref<engine::Animator> animatiorComponent;
  std::string animationClipName;
  std::string animatiorStateName;
  float delay = 0.0f;
  bool animationPlayed = false;

  void Execute() override { Invoke("PlayAnimation", delay); }
  void Reset() override;
  void PlayAnimation();
  static void Reflect(engine::TypeBuilder<PlayAnimationAction>& t);

 protected:
  void SetUp() override;
};

}  // namespace Raziroradu::Modules::Core
