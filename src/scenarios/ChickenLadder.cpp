/*
 * Sends a hen outside through two delayed steps, each started by the one before with Invoke.
 */
#include "scenarios/ChickenLadder.h"

#include "engine/FieldCodec.h"

#include "scenarios/ScenarioSupport.h"

void ChickenLadder::Reflect(engine::TypeBuilder<ChickenLadder>& t) {
  t.Field("hen", &ChickenLadder::hen)
      .Field("henStatus", &ChickenLadder::henStatus)
      .Field("WaitTime", &ChickenLadder::WaitTime)
      .Field("GoOutside", &ChickenLadder::GoOutside)
      .Operation("ReleaseHen", &ChickenLadder::ReleaseHen)
      .Operation("SendHenOut", &ChickenLadder::SendHenOut)
      .Operation("MarkHenOutside", &ChickenLadder::MarkHenOutside);
}

// With the default WaitTime of 1 s the hen counts as outside 1 + 4.5 = 5.5 s after this call.
void ChickenLadder::ReleaseHen() { Invoke("SendHenOut", WaitTime); }

void ChickenLadder::SendHenOut() {
  scenarios::Trigger(hen, GoOutside);
  Invoke("MarkHenOutside", 4.5f);
}

// Only the status changes here; the movement was started by the trigger.
void ChickenLadder::MarkHenOutside() {
  if (auto* s = henStatus.Get()) s->IsOutside = true;
}
