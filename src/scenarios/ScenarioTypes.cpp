/*
 * Makes the scenario script classes known to the type registry by name. A single function issues
 * one Register call per class, with the class as template argument and its name as a string;
 * nothing else is computed or kept here. Some headers bring several classes, so a registered class
 * need not have an include that carries its name. One entry, a state machine behaviour, goes to a
 * registry of its own instead of the one for the other classes.
 */
#include "scenarios/ScenarioTypes.h"

#include "engine/FieldCodec.h"

#include "engine/TypeRegistry.h"
#include "animation/StateMachineBehaviourRegistry.h"
#include "scenarios/ActivateOnAnimatorValue.h"
#include "scenarios/AnimEvent.h"
#include "scenarios/AnimateTextureOffset.h"
#include "scenarios/AnimatorReset.h"
#include "scenarios/DecalController.h"
#include "scenarios/DetachToScene.h"
#include "scenarios/DiveBellAnimations.h"
#include "scenarios/DrawLineRenderer.h"
#include "scenarios/Event_SetVisibility.h"
#include "scenarios/IlluminationPulse.h"
#include "scenarios/JungeAnimationTrigger.h"
#include "scenarios/KatapultRotator.h"
#include "scenarios/KofferHelper.h"
#include "scenarios/LensFlareController.h"
#include "scenarios/LightEffectActivator.h"
#include "scenarios/LookAt.h"
#include "scenarios/Marble_DomeTrigger.h"
#include "scenarios/MissionResetController.h"
#include "scenarios/MountainRescueController.h"
#include "scenarios/MountainRescueView.h"
#include "scenarios/ParticleTrigger.h"
#include "scenarios/PiranhasLookAt.h"
#include "scenarios/Pirates.h"
#include "scenarios/PlayAnimationWithAudioclip.h"
#include "scenarios/PlayParticle_Events.h"
#include "scenarios/ScaleableParticles.h"
#include "scenarios/StopSound.h"
#include "scenarios/SubmarinAnimations.h"
#include "scenarios/TriggerAnim.h"
#include "scenarios/TriggerPiranhas.h"
#include "scenarios/Trigger_PlaySound.h"
#include "scenarios/UpdateShaderColorParameter.h"
#include "scenarios/Drawers.h"
#include "scenarios/AnimEvent_Carrot.h"
#include "scenarios/EmoteParticles.h"
#include "scenarios/Roof.h"
#include "scenarios/EatPebbleTrigger.h"
#include "scenarios/CharacterState.h"
#include "scenarios/CharacterStateManager.h"
#include "scenarios/MakeChildOf.h"
#include "scenarios/KofferEvents.h"
#include "scenarios/Follow_Character.h"
#include "scenarios/TurbineSoundHelper.h"
#include "scenarios/AmbientColorChanger.h"
#include "scenarios/UpdatePhysicsGravityByRotation.h"
#include "scenarios/Manager.h"
#include "scenarios/VolumeAudioClipFromVelocity.h"
#include "scenarios/AnimatorTrigger.h"
#include "scenarios/AsteroidAnimExplosion.h"
#include "scenarios/AsteroidController.h"
#include "scenarios/BladeRotation.h"
#include "scenarios/Boyancy.h"
#include "scenarios/ChickenLadder.h"
#include "scenarios/ConveyorController.h"
#include "scenarios/ConveyorEventController.h"
#include "scenarios/HelicopterController.h"
#include "scenarios/HelicopterSpotlight.h"
#include "scenarios/HenStatus.h"
#include "scenarios/IdleVar.h"
#include "scenarios/IdleVariations.h"
#include "scenarios/Junge_Triggers.h"
#include "scenarios/LaserCycle.h"
#include "scenarios/LightFlicker.h"
#include "scenarios/Maulwurf.h"
#include "scenarios/PinAnimations.h"
#include "scenarios/PolarstationEvents.h"
#include "scenarios/PoliceController.h"
#include "scenarios/PoliceView.h"
#include "scenarios/RandomizeIdle.h"
#include "scenarios/Rotate.h"
#include "scenarios/RotorSpeedController.h"
#include "scenarios/Rotor_Rotation_Drones.h"
#include "scenarios/SiloStatus.h"
#include "scenarios/TractorController.h"
#include "scenarios/TractorEventController.h"
#include "scenarios/WheatController.h"
#include "scenarios/WaterSplash.h"

// A new script class needs two edits here: the include of the header that declares it, and a
// Register line in this function. The compiler checks that the class exists, but not that the
// string fits it, so a line copied and only half changed still builds. No call uses the result of
// another, and the function returns nothing to its caller.
void RegisterScenarioTypes() {
  using engine::TypeRegistry;
  TypeRegistry::Register<IdleVariations>("IdleVariations");
  TypeRegistry::Register<IdleVar>("IdleVar");
  // The quoted name is independent of the C++ identifier: renaming the class changes the template
  // argument, while the string stays until it is edited too. Lookups by name depend on the string.
  TypeRegistry::Register<RandomizeIdle>("RandomizeIdle");
  TypeRegistry::Register<PinAnimations>("PinAnimations");
  TypeRegistry::Register<Junge_Triggers>("Junge_Triggers");
  TypeRegistry::Register<HenStatus>("HenStatus");
  TypeRegistry::Register<SiloStatus>("SiloStatus");
  TypeRegistry::Register<ChickenLadder>("ChickenLadder");
  TypeRegistry::Register<Boyancy>("Boyancy");
  // Comes from Rotate.h, as do the next four classes.
  TypeRegistry::Register<Rotate>("Rotate");
  // Differs from the entry above only in the case of one letter, yet it is another class: this one
  // turns at a fixed 25 degrees per second and has no fields to set, while Rotate turns by a
  // settable angle per frame. The two stay apart only as long as names are compared with case.
  TypeRegistry::Register<rotate>("rotate");
  TypeRegistry::Register<TransformAnim>("TransformAnim");
  TypeRegistry::Register<Turbine_Rotator>("Turbine_Rotator");
  TypeRegistry::Register<Caustics>("Caustics");
  // Works together with the next entry: RotorSpeedController searches its children for components
  // of this class and overwrites their speed. Without such children, the controller's blends have
  // nothing to turn.
  TypeRegistry::Register<Rotor_Rotation_Drones>("Rotor_Rotation_Drones");
  TypeRegistry::Register<RotorSpeedController>("RotorSpeedController");
  TypeRegistry::Register<BladeRotation>("BladeRotation");
  TypeRegistry::Register<LightFlicker>("LightFlicker");
  TypeRegistry::Register<FlickeringLight>("FlickeringLight");
  TypeRegistry::Register<WaterSplash>("WaterSplash");
  TypeRegistry::Register<ClearParticles>("ClearParticles");
  TypeRegistry::Register<AnimatorTrigger>("AnimatorTrigger");
  TypeRegistry::Register<Maulwurf>("Maulwurf");
  TypeRegistry::Register<PolarstationEvents>("PolarstationEvents");
  TypeRegistry::Register<Drawers>("Drawers");
  TypeRegistry::Register<AnimEvent_Carrot>("AnimEvent_Carrot");
  TypeRegistry::Register<EmoteParticles>("EmoteParticles");
  // Its operation ConfusedChickens takes no argument and reaches the two animators through the
  // shared Trigger helper.
  TypeRegistry::Register<Roof>("Roof");
  TypeRegistry::Register<EatPebbleTrigger>("EatPebbleTrigger");
  TypeRegistry::Register<CharacterState>("CharacterState");
  TypeRegistry::Register<CharacterStateManager>("CharacterStateManager");
  TypeRegistry::Register<MakeChildOf>("MakeChildOf");
  TypeRegistry::Register<KofferEvents>("KofferEvents");
  TypeRegistry::Register<Follow_Character>("Follow_Character");
  TypeRegistry::Register<TurbineSoundHelper>("TurbineSoundHelper");
  TypeRegistry::Register<AmbientColorChanger>("AmbientColorChanger");
  TypeRegistry::Register<UpdatePhysicsGravityByRotation>("UpdatePhysicsGravityByRotation");
  TypeRegistry::Register<Manager>("Manager");
  // Neither this class nor PitchAudioClipFromVelocity has an include of its own name above; of the
  // three velocity audio entries only VolumeAudioClipFromVelocity does.
  TypeRegistry::Register<VelocityAudioBase>("VelocityAudioBase");
  TypeRegistry::Register<VolumeAudioClipFromVelocity>("VolumeAudioClipFromVelocity");
  TypeRegistry::Register<PitchAudioClipFromVelocity>("PitchAudioClipFromVelocity");
  TypeRegistry::Register<TractorEventController>("TractorEventController");
  TypeRegistry::Register<TractorController>("TractorController");
  TypeRegistry::Register<ConveyorEventController>("ConveyorEventController");
  TypeRegistry::Register<ConveyorController>("ConveyorController");
  TypeRegistry::Register<WheatController>("WheatController");
  // PoliceController holds references to a PoliceView and to a HelicopterController, so the police
  // scenario relies on all three entries being present.
  TypeRegistry::Register<PoliceView>("PoliceView");
  TypeRegistry::Register<PoliceController>("PoliceController");
  TypeRegistry::Register<HelicopterSpotlight>("HelicopterSpotlight");
  TypeRegistry::Register<HelicopterController>("HelicopterController");
  TypeRegistry::Register<AsteroidController>("AsteroidController");
  TypeRegistry::Register<LaserCycle>("LaserCycle");
  TypeRegistry::Register<AsteroidAnimExplosion>("AsteroidAnimExplosion");
  // Further scenario scripts: relays, helpers and small games.
  TypeRegistry::Register<JungeAnimationTrigger>("JungeAnimationTrigger");
  TypeRegistry::Register<SubmarinAnimations>("SubmarinAnimations");
  TypeRegistry::Register<PlayParticle_Events>("PlayParticle_Events");
  TypeRegistry::Register<PiranhasLookAt>("PiranhasLookAt");
  TypeRegistry::Register<TriggerPiranhas>("TriggerPiranhas");
  TypeRegistry::Register<DiveBellAnimations>("DiveBellAnimations");
  TypeRegistry::Register<LightEffectActivator>("LightEffectActivator");
  TypeRegistry::Register<Marble_DomeTrigger>("Marble_DomeTrigger");
  TypeRegistry::Register<KofferHelper>("KofferHelper");
  TypeRegistry::Register<DetachToScene>("DetachToScene");
  TypeRegistry::Register<TriggerAnim>("TriggerAnim");
  TypeRegistry::Register<AnimEvent>("AnimEvent");
  TypeRegistry::Register<TRexAnimEvents>("TRexAnimEvents");
  TypeRegistry::Register<FallgitterAnimEvents>("FallgitterAnimEvents");
  // ParticleTrigger, ParticlesTrigger, PlayParticles and triggerParticles are four separate
  // classes with nearly the same names. Swapping two of the strings would compile and give each
  // class the other's name, so compare both halves of a line when editing here.
  TypeRegistry::Register<ParticleTrigger>("ParticleTrigger");
  TypeRegistry::Register<ParticlesTrigger>("ParticlesTrigger");
  TypeRegistry::Register<PlayParticles>("PlayParticles");
  TypeRegistry::Register<triggerParticles>("triggerParticles");
  TypeRegistry::Register<ChamberDoor_AnimEvents>("ChamberDoor_AnimEvents");
  TypeRegistry::Register<Fass_Partikel>("Fass_Partikel");
  TypeRegistry::Register<MecLaserBeam>("MecLaserBeam");
  // The string writes the C++ scopes with dots in place of the double colons, and the prefix
  // belongs to the name: "Cannon" alone would be a different entry. The other classes registered
  // here are in the global namespace and carry no prefix.
  TypeRegistry::Register<Scenarios::Pirates::PiratesAnimationEvents>("Scenarios.Pirates.PiratesAnimationEvents");
  // The namespace Scenarios, with a capital S, is distinct from the lower-case scenarios that
  // holds the shared helper functions.
  TypeRegistry::Register<Scenarios::Pirates::Cannon>("Scenarios.Pirates.Cannon");
  TypeRegistry::Register<Scenarios::Pirates::Cannonball>("Scenarios.Pirates.Cannonball");
  TypeRegistry::Register<Scenarios::Pirates::WaterInfo>("Scenarios.Pirates.WaterInfo");
  TypeRegistry::Register<Event_SetVisibility>("Event_SetVisibility");
  // As with ObjectVisibility and ActivateTrailRender below, no include above has this name, so the
  // declaration arrives through another header.
  TypeRegistry::Register<MeshVisibility>("MeshVisibility");
  TypeRegistry::Register<ObjectVisibility>("ObjectVisibility");
  TypeRegistry::Register<ActivateTrailRender>("ActivateTrailRender");
  TypeRegistry::Register<AnimatorReset>("AnimatorReset");
  TypeRegistry::Register<PlayAnimationWithAudioclip>("PlayAnimationWithAudioclip");
  TypeRegistry::Register<PlayAnimationWithAudioclipFireFighter>("PlayAnimationWithAudioclipFireFighter");
  TypeRegistry::Register<ActivateOnAnimatorValue>("ActivateOnAnimatorValue");
  TypeRegistry::Register<MissionResetController>("MissionResetController");
  TypeRegistry::Register<MountainRescueView>("MountainRescueView");
  TypeRegistry::Register<MountainRescueController>("MountainRescueController");
  TypeRegistry::Register<DecalController>("DecalController");
  TypeRegistry::Register<KatapultRotator>("KatapultRotator");
  TypeRegistry::Register<StopSound>("StopSound");
  TypeRegistry::Register<Trigger_PlaySound>("Trigger_PlaySound");
  TypeRegistry::Register<Trigger_AmbienceSwitch>("Trigger_AmbienceSwitch");
  TypeRegistry::Register<LookAt>("LookAt");
  TypeRegistry::Register<SimplePositionConstraint>("SimplePositionConstraint");
  TypeRegistry::Register<AnimateTextureOffset>("AnimateTextureOffset");
  TypeRegistry::Register<UpdateShaderColorParameter>("UpdateShaderColorParameter");
  TypeRegistry::Register<LensFlareController>("LensFlareController");
  // The spelling with the extra e is the same in the class, the header and the string; correcting
  // it in one place alone would make them disagree.
  TypeRegistry::Register<ScaleableParticles>("ScaleableParticles");
  TypeRegistry::Register<DrawLineRenderer>("DrawLineRenderer");
  TypeRegistry::Register<TrackMoveScriptNewBehaviourScript>("TrackMoveScriptNewBehaviourScript");
  TypeRegistry::Register<IncrementRenderQueue>("IncrementRenderQueue");
  TypeRegistry::Register<FlareFlicker>("FlareFlicker");
  TypeRegistry::Register<IlluminationPulse>("IlluminationPulse");
  // Goes to StateMachineBehaviourRegistry, which has its own include above. A further behaviour of
  // this kind belongs here and not in the TypeRegistry list.
  engine::StateMachineBehaviourRegistry::Register<PlaySoundStateMachineBehaviour>("PlaySoundStateMachineBehaviour");
}
