/*
 * Moves the scenario through its stages in reaction to broadcast names, with no per-frame polling.
 * Awake registers the handlers; the Started handlers close all triggers and hotspots and run a
 * sound action, and the Finished ones for connecting and parking open those of the next step.
 * stage_ records progress for callers of stage(), but the handlers don't consult it, so the stages
 * follow the order in which names arrive. The last Finished handler schedules the closing
 * broadcast.
 */
#include "scenarios/TractorController.h"

#include "broadcast/Broadcaster.h"
#include "engine/FieldCodec.h"
#include "physics/BoxCollider.h"
#include "scenarios/FarmEvents.h"

namespace {
void Run(const engine::Ref<Raziroradu::Modules::Core::ActionBase>& action) {
  if (auto* a = action.Get()) a->ValidateAndExecute();
}
}  // namespace

// The listeners capture this, so they must be gone before the object is. Repeating the call after
// OnDestroy does nothing, because the id list is then empty.
TractorController::~TractorController() { StopListening(); }

void TractorController::Reflect(engine::TypeBuilder<TractorController>& t) {
  t.Field("resetAction", &TractorController::resetAction)
      .Field("triggerConnecting", &TractorController::triggerConnecting)
      .Field("triggerParking", &TractorController::triggerParking)
      .Field("triggerDriveAway", &TractorController::triggerDriveAway)
      .Field("triggerConveyor", &TractorController::triggerConveyor)
      .Field("hotspotConnecting", &TractorController::hotspotConnecting)
      .Field("hotspotParking", &TractorController::hotspotParking)
      .Field("hotspotDriveAway", &TractorController::hotspotDriveAway)
      .Field("hotspotConveyor", &TractorController::hotspotConveyor)
      .Field("timeToFinishAfterLastAnim", &TractorController::timeToFinishAfterLastAnim)
      .Field("scenarioFinishedEvent", &TractorController::scenarioFinishedEvent)
      .Field("trailerTransform", &TractorController::trailerTransform)
      .Field("dockingAudioClipAction", &TractorController::dockingAudioClipAction)
      .Field("parkingShovelAudioClipAction", &TractorController::parkingShovelAudioClipAction)
      .Field("driveAwayShovelAudioClipAction", &TractorController::driveAwayShovelAudioClipAction)
      .Operation("ResetAnimation", &TractorController::ResetAnimation)
      .Operation("BroadcastScenarioFinished", &TractorController::BroadcastScenarioFinished);
}

void TractorController::Awake() { Listen(); }

void TractorController::OnDestroy() { StopListening(); }

void TractorController::Listen() {
  using broadcast::Broadcaster;
  auto on = [this](const char* name, void (TractorController::*handler)()) {
    listeners_.push_back(Broadcaster::AddListener(name, this, [this, handler] { (this->*handler)(); }));
  };
  on(farm::kStartedConnecting, &TractorController::OnStartedConnecting);
  on(farm::kFinishedConnecting, &TractorController::OnFinishedConnecting);
  on(farm::kStartedParking, &TractorController::OnStartedParking);
  on(farm::kFinishedParking, &TractorController::OnFinishedParking);
  on(farm::kStartedDriveAway, &TractorController::OnStartedDriveAway);
  on(farm::kFinishedDriveAway, &TractorController::OnFinishedDriveAway);
  // The door names change nothing here; listening keeps their signature (no argument) claimed.
  listeners_.push_back(Broadcaster::AddListener(farm::kOpenLeftDoor, this, [] {}));
  listeners_.push_back(Broadcaster::AddListener(farm::kCloseLeftDoor, this, [] {}));
  // This name carries a Transform pointer, so it needs the typed form rather than the helper
  // above, which binds handlers without arguments.
  listeners_.push_back(Broadcaster::AddListener<engine::Transform*>(
      farm::kParentWheatOnTractor, this, [this](engine::Transform* sheaf) { OnParentWheat(sheaf); }));
}

void TractorController::StopListening() {
  for (auto id : listeners_) broadcast::Broadcaster::RemoveListener(id);
  listeners_.clear();
}

// Re-enabling restarts at coupling whatever stage was reached; the listeners from Awake are left
// as they are.
void TractorController::OnEnable() {
  stage_ = Stage::Coupling;
  EnableTriggers({triggerConnecting.Get()});
  ShowHotspots({hotspotConnecting.Get()});
  ResetAnimation();
}

// Cancels a pending finish, so disabling during the wait after drive-away does not end the
// scenario.
void TractorController::OnDisable() { CancelInvoke("BroadcastScenarioFinished"); }

void TractorController::ResetAnimation() { Run(resetAction); }

// Switches all four trigger colliders off before switching on the listed ones, so an empty list
// closes everything. The objects stay active, as just their BoxCollider is toggled; null entries,
// from unset references, are skipped.
void TractorController::EnableTriggers(std::initializer_list<engine::SceneObject*> enabled) {
  for (const auto* ref : {&triggerConnecting, &triggerParking, &triggerDriveAway, &triggerConveyor}) {
    if (auto* o = ref->Get()) {
      if (auto* box = o->GetComponent<physics::BoxCollider>()) box->SetEnabled(false);
    }
  }
  for (auto* o : enabled) {
    if (o == nullptr) continue;
    if (auto* box = o->GetComponent<physics::BoxCollider>()) box->SetEnabled(true);
  }
}

// Works like EnableTriggers but activates or deactivates whole objects. An object listed in shown
// is switched off and on again within the call.
void TractorController::ShowHotspots(std::initializer_list<engine::SceneObject*> shown) {
  for (const auto* ref : {&hotspotConnecting, &hotspotParking, &hotspotDriveAway, &hotspotConveyor}) {
    if (auto* o = ref->Get()) o->SetActive(false);
  }
  for (auto* o : shown) {
    if (o) o->SetActive(true);
  }
}

void TractorController::OnStartedConnecting() {
  EnableTriggers({});
  ShowHotspots({});
  Run(dockingAudioClipAction);
}

void TractorController::OnFinishedConnecting() {
  stage_ = Stage::Parking;
  EnableTriggers({triggerParking.Get()});
  ShowHotspots({hotspotParking.Get()});
}

void TractorController::OnStartedParking() {
  EnableTriggers({});
  ShowHotspots({});
  Run(parkingShovelAudioClipAction);
}

// Opens two ways on at once: the conveyor for loading and the drive-away. Loading lasts until
// drive-away starts, so it has no finish handler of its own.
void TractorController::OnFinishedParking() {
  stage_ = Stage::Loading;
  EnableTriggers({triggerConveyor.Get(), triggerDriveAway.Get()});
  ShowHotspots({hotspotConveyor.Get(), hotspotDriveAway.Get()});
}

// The stage changes at the clip's start here, since leaving ends loading; the connecting and
// parking clips change it when they finish.
void TractorController::OnStartedDriveAway() {
  stage_ = Stage::DriveAway;
  EnableTriggers({});
  ShowHotspots({});
  Run(driveAwayShovelAudioClipAction);
}

void TractorController::OnFinishedDriveAway() { Invoke("BroadcastScenarioFinished", timeToFinishAfterLastAnim); }

void TractorController::BroadcastScenarioFinished() {
  stage_ = Stage::Finished;
  broadcast::Broadcaster::Broadcast(scenarioFinishedEvent);
}

void TractorController::OnParentWheat(engine::Transform* sheaf) {
  auto* trailer = trailerTransform.Get();
  if (sheaf == nullptr || trailer == nullptr) return;
  sheaf->SetParent(&trailer->transform(), true);
}
