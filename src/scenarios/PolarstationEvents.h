#pragma once
// Marker operations of the polar station that only log their own names.

#include "engine/Component.h"
#include "engine/TypeRegistry.h"

class PolarstationEvents : public engine::Component {
 public:
  static void Reflect(engine::TypeBuilder<PolarstationEvents>& t);
  void Trigger_Kanone_Idle();
  void Schneemann_Switchback();
  void Schneeman_Switch();
};
