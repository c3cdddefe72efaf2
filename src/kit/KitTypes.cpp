#include "kit/KitTypes.h"

#include "animation/AnimationTypes.h"
#include "gestures/GestureTypes.h"
#include "physics/PhysicsTypes.h"
#include "kit/ActivateAction.h"
#include "kit/ActivateHotspotAction.h"
#include "kit/ActivationEvent.h"
#include "kit/AnimationBasedEmitParticlesAction.h"
#include "kit/AnimationFinishedEvent.h"
#include "kit/AnimationStartedEvent.h"
#include "kit/AnimatorBoleanStateInactiveCondition.h"
#include "kit/AnimatorStateFinishedEvent.h"
#include "kit/BillboardAction.h"
#include "kit/BroadcastNameEvent.h"
#include "kit/DetachAction.h"
#include "kit/EmitParticlesAction.h"
#include "kit/FadeAction.h"
#include "kit/Line2dAnimator.h"
#include "kit/MoveToAction.h"
#include "kit/MultipleEventsTriggeredEvent.h"
#include "kit/ObjectActiveCondition.h"
#include "kit/PlayAnimationAction.h"
#include "kit/PlayAnimatorStateAction.h"
#include "kit/PlayAudioClipAction.h"
#include "kit/PlayAudioClipOnCollision.h"
#include "kit/PressEvent.h"
#include "kit/ReleaseEvent.h"
#include "kit/ResetAction.h"
#include "kit/ScaleAction.h"
#include "kit/ScaleToAction.h"
#include "kit/SetAnimatorRandomParameterAction.h"
#include "kit/SmoothFollowAction.h"
#include "kit/SoundManager.h"
#include "kit/StepAnimateColors.h"
#include "kit/StepAnimateLightAndMaterial.h"
#include "kit/StepAnimateLightIntensity.h"
#include "kit/StepAnimateObjectState.h"
#include "kit/StopAudioClipAction.h"
#include "kit/TapEvent.h"
#include "kit/ToggleStateAction.h"
#include "kit/TouchEvent.h"
#include "tweening/Tweener.h"

void RegisterKitTypes() {
  using namespace Raziroradu::Modules::Core;
  using engine::TypeRegistry;
  engine::RegisterAnimationTypes();
  tweening::RegisterTweening();
  physics::RegisterPhysicsTypes();
  gestures::RegisterGestureTypes();
  // Bases first: the concrete types take their fields from them.
  TypeRegistry::Register<ConditionBase>("ConditionBase");
  TypeRegistry::Register<ActionBase>("ActionBase");
  TypeRegistry::Register<EventBase>("EventBase");
  TypeRegistry::Register<TweenActionBase>("TweenActionBase");
  TypeRegistry::Register<StepAnimationActionBase>("StepAnimationActionBase");

  TypeRegistry::Register<TapEvent>("TapEvent");
  TypeRegistry::Register<TouchEvent>("TouchEvent");
  TypeRegistry::Register<PressEvent>("PressEvent");
  TypeRegistry::Register<ReleaseEvent>("ReleaseEvent");
  TypeRegistry::Register<ActivationEvent>("ActivationEvent");
  TypeRegistry::Register<AnimationStartedEvent>("AnimationStartedEvent");
  TypeRegistry::Register<AnimationFinishedEvent>("AnimationFinishedEvent");
  TypeRegistry::Register<AnimatorStateFinishedEvent>("AnimatorStateFinishedEvent");
  TypeRegistry::Register<BroadcastNameEvent>("BroadcastNameEvent");
  TypeRegistry::Register<MultipleEventsTriggeredEvent>("MultipleEventsTriggeredEvent");

  TypeRegistry::Register<ObjectActiveCondition>("ObjectActiveCondition");
  TypeRegistry::Register<AnimatorBoleanStateInactiveCondition>("AnimatorBoleanStateInactiveCondition");

  TypeRegistry::Register<MoveToAction>("MoveToAction");
  TypeRegistry::Register<ScaleToAction>("ScaleToAction");
  TypeRegistry::Register<ScaleAction>("ScaleAction");
  TypeRegistry::Register<FadeAction>("FadeAction");
  TypeRegistry::Register<BillboardAction>("BillboardAction");
  TypeRegistry::Register<SmoothFollowAction>("SmoothFollowAction");
  TypeRegistry::Register<DetachAction>("DetachAction");
  TypeRegistry::Register<ResetAction>("ResetAction");
  TypeRegistry::Register<PlayAnimationAction>("PlayAnimationAction");
  TypeRegistry::Register<PlayAnimatorStateAction>("PlayAnimatorStateAction");
  TypeRegistry::Register<SetAnimatorRandomParameterAction>("SetAnimatorRandomParameterAction");
  TypeRegistry::Register<ActivateAction>("ActivateAction");
  TypeRegistry::Register<ToggleStateAction>("ToggleStateAction");
  TypeRegistry::Register<ActivateHotspotAction>("ActivateHotspotAction");

  TypeRegistry::Register<PlayAudioClipAction>("PlayAudioClipAction");
  TypeRegistry::Register<StopAudioClipAction>("StopAudioClipAction");
  TypeRegistry::Register<EmitParticlesAction>("EmitParticlesAction");
  TypeRegistry::Register<AnimationBasedEmitParticlesAction>("AnimationBasedEmitParticlesAction");
  TypeRegistry::Register<PlayAudioClipOnCollision>("PlayAudioClipOnCollision");
  TypeRegistry::Register<Raziroradu::Modules::Sound::SoundManager>("SoundManager");

  TypeRegistry::Register<StepAnimateColors>("StepAnimateColors");
  TypeRegistry::Register<StepAnimateLightIntensity>("StepAnimateLightIntensity");
  TypeRegistry::Register<StepAnimateObjectState>("StepAnimateObjectState");
  TypeRegistry::Register<StepAnimateLightAndMaterial>("StepAnimateLightAndMaterial");
  TypeRegistry::Register<Raziroradu::Modules::Utils::Line2dAnimator>("Line2dAnimator");
}
