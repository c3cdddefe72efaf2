#include "scenarios/ScenarioTypes.h"

#include "engine/FieldCodec.h"

#include "engine/TypeRegistry.h"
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
#include "scenarios/AsteroidPhysicsExplosion.h"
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

void RegisterScenarioTypes() {
  using engine::TypeRegistry;
  TypeRegistry::Register<IdleVariations>("IdleVariations");
  TypeRegistry::Register<IdleVar>("IdleVar");
  TypeRegistry::Register<RandomizeIdle>("RandomizeIdle");
  TypeRegistry::Register<PinAnimations>("PinAnimations");
  TypeRegistry::Register<Junge_Triggers>("Junge_Triggers");
  TypeRegistry::Register<HenStatus>("HenStatus");
  TypeRegistry::Register<SiloStatus>("SiloStatus");
  TypeRegistry::Register<ChickenLadder>("ChickenLadder");
  TypeRegistry::Register<Boyancy>("Boyancy");
  TypeRegistry::Register<Rotate>("Rotate");
  TypeRegistry::Register<rotate>("rotate");
  TypeRegistry::Register<TransformAnim>("TransformAnim");
  TypeRegistry::Register<Turbine_Rotator>("Turbine_Rotator");
  TypeRegistry::Register<Caustics>("Caustics");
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
  TypeRegistry::Register<VelocityAudioBase>("VelocityAudioBase");
  TypeRegistry::Register<VolumeAudioClipFromVelocity>("VolumeAudioClipFromVelocity");
  TypeRegistry::Register<PitchAudioClipFromVelocity>("PitchAudioClipFromVelocity");
  TypeRegistry::Register<TractorEventController>("TractorEventController");
  TypeRegistry::Register<TractorController>("TractorController");
  TypeRegistry::Register<ConveyorEventController>("ConveyorEventController");
  TypeRegistry::Register<ConveyorController>("ConveyorController");
  TypeRegistry::Register<WheatController>("WheatController");
  TypeRegistry::Register<PoliceView>("PoliceView");
  TypeRegistry::Register<PoliceController>("PoliceController");
  TypeRegistry::Register<HelicopterSpotlight>("HelicopterSpotlight");
  TypeRegistry::Register<HelicopterController>("HelicopterController");
  TypeRegistry::Register<AsteroidController>("AsteroidController");
  TypeRegistry::Register<LaserCycle>("LaserCycle");
  TypeRegistry::Register<AsteroidAnimExplosion>("AsteroidAnimExplosion");
  TypeRegistry::Register<AsteroidPhysicsExplosion>("AsteroidPhysicsExplosion");
}
