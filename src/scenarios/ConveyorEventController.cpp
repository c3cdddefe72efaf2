/*
 * Puts two markers into the transport clip and turns each into a broadcast, so listeners learn of
 * the start and end without knowing this component.
 */
#include "scenarios/ConveyorEventController.h"

#include "broadcast/Broadcaster.h"
#include "engine/FieldCodec.h"
#include "scenarios/ClipMarkers.h"
#include "scenarios/FarmEvents.h"

void ConveyorEventController::Reflect(engine::TypeBuilder<ConveyorEventController>& t) {
  t.Field("transportClip", &ConveyorEventController::transportClip)
      .Operation("OnTransportClipStarted", &ConveyorEventController::OnTransportClipStarted)
      .Operation("OnTransportClipFinished", &ConveyorEventController::OnTransportClipFinished);
}

void ConveyorEventController::Awake() {
  // These strings must equal the operation names registered in Reflect, or the markers would find
  // nothing to call.
  scenarios::AddStartAndEndMarkers(transportClip, "OnTransportClipStarted", "OnTransportClipFinished");
}

void ConveyorEventController::OnTransportClipStarted() { broadcast::Broadcaster::Broadcast(farm::kStartedTransport); }
void ConveyorEventController::OnTransportClipFinished() { broadcast::Broadcaster::Broadcast(farm::kFinishedTransport); }
