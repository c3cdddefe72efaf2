/*
 * Registers both player types and adds one shared frame step, in which clip players run after
 * animators and so overwrite a property that both of them animate.
 */
#include "animation/AnimationTypes.h"

#include "animation/Animation.h"
#include "animation/Animator.h"
#include "engine/Engine.h"
#include "engine/Time.h"

namespace engine {

void RegisterAnimationTypes() {
  TypeRegistry::Register<Animator>("Animator");
  TypeRegistry::Register<Animation>("Animation");
  static bool stepping = false;
  if (!stepping) {
    stepping = true;
    Engine::AddFacilityStep(FramePhase::Animation, [] {
      Animator::StepAll(Time::deltaTime());
      Animation::StepAll(Time::deltaTime());
    });
  }
}

}  // namespace engine
