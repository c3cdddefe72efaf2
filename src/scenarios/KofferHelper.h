#pragma once
// A debugging aid of the suitcase scene: logs its object's local position every frame.

#include "engine/Component.h"
#include "engine/TypeRegistry.h"

class KofferHelper : public engine::Component {
 protected:
  void Update() override;
};
