#pragma once
// The farm harvest's stages: coupling, parking, loading at the conveyor, drive-away. Each stage is a
// clip of the tractor; the clips' start and end names arrive on the broadcaster, and the controller
// then enables the trigger volumes and shows the hotspots of the next step and plays the stage sounds.
// 4 s after the drive-away ends it broadcasts scenarioFinishedEvent. Sheaves that land on the trailer
// ("ON_PARENT_WHEAT_ON_TRACTOR") are parented under the trailer so the tractor carries them away.
// Listens from its creation until its destruction; enabling returns to the coupling stage.

#include "engine/Component.h"
#include "engine/SceneObject.h"
#include "engine/Transform.h"
#include "engine/TypeRegistry.h"
#include "kit/ActionBase.h"

#include <cstdint>
#include <string>
#include <vector>

class TractorController : public engine::Component {
 public:
  enum class Stage { Coupling, Parking, Loading, DriveAway, Finished };

  engine::Ref<Raziroradu::Modules::Core::ActionBase> resetAction;
  engine::Ref<engine::SceneObject> triggerConnecting, triggerParking, triggerDriveAway, triggerConveyor;
  engine::Ref<engine::SceneObject> hotspotConnecting, hotspotParking, hotspotDriveAway, hotspotConveyor;
  float timeToFinishAfterLastAnim = 4.0f;
  std::string scenarioFinishedEvent = "ON_TRAKTOR_SCENARIO_FINISHED";
  engine::Ref<engine::SceneObject> trailerTransform;
  engine::Ref<Raziroradu::Modules::Core::ActionBase> dockingAudioClipAction;
  engine::Ref<Raziroradu::Modules::Core::ActionBase> parkingShovelAudioClipAction;
  engine::Ref<Raziroradu::Modules::Core::ActionBase> driveAwayShovelAudioClipAction;

  ~TractorController() override;
  static void Reflect(engine::TypeBuilder<TractorController>& t);

  void ResetAnimation();
  void BroadcastScenarioFinished();
  Stage stage() const { return stage_; }

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  void EnableTriggers(std::initializer_list<engine::SceneObject*> enabled);
  void ShowHotspots(std::initializer_list<engine::SceneObject*> shown);
  void OnStartedConnecting();
  void OnFinishedConnecting();
  void OnStartedParking();
  void OnFinishedParking();
  void OnStartedDriveAway();
  void OnFinishedDriveAway();
  void OnParentWheat(engine::Transform* sheaf);
  void Listen();
  void StopListening();

  Stage stage_ = Stage::Coupling;
  std::vector<uint64_t> listeners_;
};
