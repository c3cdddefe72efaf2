/*
 * Offers three operations that each write one line to the log and change nothing else. The class
 * has no state, so they can be called in any order and any number of times.
 */
#include "scenarios/PolarstationEvents.h"

#include "engine/FieldCodec.h"

#include "engine/Log.h"

void PolarstationEvents::Reflect(engine::TypeBuilder<PolarstationEvents>& t) {
  t.Operation("Trigger_Kanone_Idle", &PolarstationEvents::Trigger_Kanone_Idle)
      .Operation("Schneemann_Switchback", &PolarstationEvents::Schneemann_Switchback)
      .Operation("Schneeman_Switch", &PolarstationEvents::Schneeman_Switch);
}

void PolarstationEvents::Trigger_Kanone_Idle() { engine::Log::Info("Trigger_Kanone_Idle"); }
void PolarstationEvents::Schneemann_Switchback() { engine::Log::Info("Schneemann_Switchback"); }
void PolarstationEvents::Schneeman_Switch() { engine::Log::Info("Schneeman_Switch"); }
