#pragma once
// Fires when playback of its clip passes (clip length - timeOffset): at creation it adds a marker
// naming OnAnimationFinished to the clip. Sits on the object that plays the clip.

#include "animation/AnimationClip.h"
#include "kit/EventBase.h"

#include <memory>

namespace Raziroradu::Modules::Core {

class AnimationFinishedEvent : public EventBase {
 public:
  std::shared_ptr<engine::AnimationClip> animationClip;
  float timeOffset = 0.0f;

  void OnAnimationFinished() { Dispatch(); }
  static void Reflect(engine::TypeBuilder<AnimationFinishedEvent>& t);

 protected:
  void Awake() override;
};

}  // namespace Raziroradu::Modules::Core
