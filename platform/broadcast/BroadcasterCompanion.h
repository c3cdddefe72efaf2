#pragma once
// The broadcaster's own object, kept alive across scene loads. When it is disabled the broadcaster
// drops every listener of every name that is not marked permanent.

#include "engine/Component.h"
#include "engine/TypeRegistry.h"

namespace broadcast {

class BroadcasterCompanion : public engine::Component {
 public:
  // Creates the companion object once (in the scene of surviving objects) and returns it.
  static BroadcasterCompanion& Ensure();

 protected:
  void OnDisable() override;
};

}  // namespace broadcast
