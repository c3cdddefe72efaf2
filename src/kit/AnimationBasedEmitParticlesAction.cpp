/*
 * Ties a particle system to a moment in a clip: SetUp puts a marker on the clip, and the marker
 * later calls EmitParticles by name. Execute is not overridden, so an event that runs this action
 * does no more than make sure the marker is set.
 */
#include "kit/AnimationBasedEmitParticlesAction.h"

#include "engine/FieldCodec.h"
#include "kit/KitSupport.h"

namespace Raziroradu::Modules::Core {

void AnimationBasedEmitParticlesAction::Reflect(engine::TypeBuilder<AnimationBasedEmitParticlesAction>& t) {
  t.Base<ActionBase>()
      .Field("particleSystem", &AnimationBasedEmitParticlesAction::particleSystem)
      .Field("delay", &AnimationBasedEmitParticlesAction::delay)
      .Field("dependingAnimation", &AnimationBasedEmitParticlesAction::dependingAnimation)
      .Field("animationClipName", &AnimationBasedEmitParticlesAction::animationClipName)
      .Operation("EmitParticles", &AnimationBasedEmitParticlesAction::EmitParticles);
}

void AnimationBasedEmitParticlesAction::SetUp() {
  if (!particleSystem) particleSystem = engine::Ref<engine::ParticleSystem>(gameObject().GetComponent<engine::ParticleSystem>());
  engine::Animation* player = dependingAnimation.Get();
  if (!player) {
    WarnField(*this, "dependingAnimation", "no clip player given");
    IsActive = false;
    return;
  }
  engine::AnimationClip* clip = player->GetClip(animationClipName);
  if (!clip) {
    WarnField(*this, "animationClipName", "the clip player has no clip '" + animationClipName + "'");
    IsActive = false;
    return;
  }
  // The string must match the operation name registered in Reflect. EnsureSetUp runs this once, so
  // the action adds a single marker.
  clip->AddMarker(delay, "EmitParticles");
}

}  // namespace Raziroradu::Modules::Core
