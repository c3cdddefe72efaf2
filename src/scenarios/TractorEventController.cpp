/*
 * Bridges clip playback to the broadcaster, so that listeners such as TractorController need no
 * reference to the clips. Awake puts markers on the clips, the markers call the operations by name
 * as the clips play, and the operations send the matching farm event. No state is kept between
 * calls, so the order of events is the order in which markers fire.
 */
#include "scenarios/TractorEventController.h"

#include "broadcast/Broadcaster.h"
#include "engine/FieldCodec.h"
#include "scenarios/ClipMarkers.h"
#include "scenarios/FarmEvents.h"

void TractorEventController::Reflect(engine::TypeBuilder<TractorEventController>& t) {
  t.Field("connectingClip", &TractorEventController::connectingClip)
      .Field("parkingClip", &TractorEventController::parkingClip)
      .Field("driveAwayClip", &TractorEventController::driveAwayClip)
      .Field("motorStartAudioClip", &TractorEventController::motorStartAudioClip)
      .Field("motorLoopAudioClip", &TractorEventController::motorLoopAudioClip)
      .Operation("OnConnectingClipStarted", &TractorEventController::OnConnectingClipStarted)
      .Operation("OnConnectingClipFinished", &TractorEventController::OnConnectingClipFinished)
      .Operation("OnParkingClipStarted", &TractorEventController::OnParkingClipStarted)
      .Operation("OnParkingClipFinished", &TractorEventController::OnParkingClipFinished)
      .Operation("OnDriveAwayClipStarted", &TractorEventController::OnDriveAwayClipStarted)
      .Operation("OnDriveAwayClipFinished", &TractorEventController::OnDriveAwayClipFinished)
      .Operation("OnOpenLeftDoor", &TractorEventController::OnOpenLeftDoor)
      .Operation("OnCloseLeftDoor", &TractorEventController::OnCloseLeftDoor);
}

void TractorEventController::Awake() {
  // These strings must equal the operation names registered in Reflect; a renamed method needs
  // changing in both places.
  scenarios::AddStartAndEndMarkers(connectingClip, "OnConnectingClipStarted", "OnConnectingClipFinished");
  scenarios::AddStartAndEndMarkers(parkingClip, "OnParkingClipStarted", "OnParkingClipFinished");
  scenarios::AddStartAndEndMarkers(driveAwayClip, "OnDriveAwayClipStarted", "OnDriveAwayClipFinished");
}

// The event is sent before the motor sounds are run, and an unset sound action does not hold it
// back.
void TractorEventController::OnConnectingClipStarted() {
  broadcast::Broadcaster::Broadcast(farm::kStartedConnecting);
  if (auto* a = motorStartAudioClip.Get()) a->ValidateAndExecute();
  if (auto* a = motorLoopAudioClip.Get()) a->ValidateAndExecute();
}
void TractorEventController::OnConnectingClipFinished() { broadcast::Broadcaster::Broadcast(farm::kFinishedConnecting); }
void TractorEventController::OnParkingClipStarted() { broadcast::Broadcaster::Broadcast(farm::kStartedParking); }
// TractorController answers this by opening the conveyor and drive-away together.
void TractorEventController::OnParkingClipFinished() { broadcast::Broadcaster::Broadcast(farm::kFinishedParking); }
void TractorEventController::OnDriveAwayClipStarted() { broadcast::Broadcaster::Broadcast(farm::kStartedDriveAway); }
// TractorController answers this by starting the wait before its finish broadcast.
void TractorEventController::OnDriveAwayClipFinished() { broadcast::Broadcaster::Broadcast(farm::kFinishedDriveAway); }
// TractorController listens to both door names with empty handlers, so they move no stage.
void TractorEventController::OnOpenLeftDoor() { broadcast::Broadcaster::Broadcast(farm::kOpenLeftDoor); }
void TractorEventController::OnCloseLeftDoor() { broadcast::Broadcaster::Broadcast(farm::kCloseLeftDoor); }
