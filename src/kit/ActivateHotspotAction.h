#pragma once
// Kept for scenes that list it; it does nothing.

#include "engine/FieldCodec.h"
#include "kit/ActionBase.h"

namespace Raziroradu::Modules::Core {

class ActivateHotspotAction : public ActionBase {
 public:
  static void Reflect(engine::TypeBuilder<ActivateHotspotAction>& t) { t.Base<ActionBase>(); }
};

}  // namespace Raziroradu::Modules::Core
