#pragma once
// Spins its object about its own y axis while it and its parent are active by their own flags.

#include "engine/Component.h"
#include "engine/TypeRegistry.h"

class LoaderRotation : public engine::Component {
 protected:
  void Update() override;
};
