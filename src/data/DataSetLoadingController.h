#pragma once
// Loads the region's catalogue data set: fetches it from the content server, compares its version
// stamp with the stored copy, stores a newer one with its page images, or falls back.

#include "app/Models.h"
#include "engine/Component.h"
#include "engine/TypeRegistry.h"
#include "msgbus/Controller.h"

class DataSetLoadingController : public engine::Component, public msgbus::Controller<DataSetLoadingModel> {
 public:
  static void Reflect(engine::TypeBuilder<DataSetLoadingController>& t);
};
