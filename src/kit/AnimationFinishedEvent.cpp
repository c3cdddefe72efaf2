/*
 * Places a marker near the end of the clip that calls OnAnimationFinished by the name Reflect
 * registers.
 */
#include "kit/AnimationFinishedEvent.h"

#include "engine/FieldCodec.h"
#include "engine/Log.h"

namespace Raziroradu::Modules::Core {

void AnimationFinishedEvent::Reflect(engine::TypeBuilder<AnimationFinishedEvent>& t) {
  t.Base<EventBase>()
      .Field("animationClip", &AnimationFinishedEvent::animationClip)
      .Field("timeOffset", &AnimationFinishedEvent::timeOffset)
      .Operation("OnAnimationFinished", &AnimationFinishedEvent::OnAnimationFinished);
}

void AnimationFinishedEvent::Awake() {
  if (!animationClip) {
    engine::Log::Warning("AnimationFinishedEvent: No animation clip definied!");
    return;
  }
  // A 2 second clip with timeOffset 0.5 is marked at 1.5 seconds; offset 0 marks its very end.
  animationClip->AddMarker(animationClip->length() - timeOffset, "OnAnimationFinished");
}

}  // namespace Raziroradu::Modules::Core
