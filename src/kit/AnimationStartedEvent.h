#pragma once
// Fires when playback of its clip passes `delay` seconds: at creation it adds a marker naming
// OnAnimationStarted to the clip. Sits on the object that plays the clip.

#include "animation/AnimationClip.h"
#include "kit/EventBase.h"

#include <memory>

namespace Raziroradu::Modules::Core {

class AnimationStartedEvent : public EventBase {
 public:
  std::shared_ptr<engine::AnimationClip> animationClip;
  float delay = 0.0f;

  void OnAnimationStarted() { Dispatch(); }
  static void Reflect(engine::TypeBuilder<AnimationStartedEvent>& t);

 protected:
  void Awake() override;
};

}  // namespace Raziroradu::Modules::Core
