#pragma once
// The content action dispatcher: validates and performs a tapped button's action.
// Bound to the shared ContentActionModel at start.

#include "app/Models.h"
#include "engine/Component.h"
#include "engine/TypeRegistry.h"
#include "msgbus/Controller.h"

class ContentActionController : public engine::Component, public msgbus::Controller<ContentActionModel> {
 public:
  static void Reflect(engine::TypeBuilder<ContentActionController>& t);
};
