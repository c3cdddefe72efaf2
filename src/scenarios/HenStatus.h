#pragma once
// Whether a hen of the feeding scene is outside the coop.

#include "engine/Component.h"
#include "engine/FieldCodec.h"
#include "engine/TypeRegistry.h"

class HenStatus : public engine::Component {
 public:
  bool IsOutside = true;
  void SwitchStatus() { IsOutside = !IsOutside; }
  static void Reflect(engine::TypeBuilder<HenStatus>& t) {
    t.Field("IsOutside", &HenStatus::IsOutside).Operation("SwitchStatus", &HenStatus::SwitchStatus);
  }
};
