#include "kit/AnimationStartedEvent.h"

#include "engine/FieldCodec.h"
#include "engine/Log.h"
#include "engine/SceneObject.h"

namespace Raziroradu::Modules::Core {

void AnimationStartedEvent::Reflect(engine::TypeBuilder<AnimationStartedEvent>& t) {
  t.Base<EventBase>()
      .Field("animationClip", &AnimationStartedEvent::animationClip)
      .Field("delay", &AnimationStartedEvent::delay)
      .Operation("OnAnimationStarted", &AnimationStartedEvent::OnAnimationStarted);
}

void AnimationStartedEvent::Awake() {
  if (!animationClip) {
    engine::Log::Warning("AnimationStartedEvent on '" + gameObject().name() +
                         "': field 'animationClip': no animation clip defined");
    return;
  }
  animationClip->AddMarker(delay, "OnAnimationStarted");
}

}  // namespace Raziroradu::Modules::Core
