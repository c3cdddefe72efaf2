#pragma once
// Finds the catalogue group of the device's region and announces it with RegionSetMessage.

#include "app/Models.h"
#include "engine/Component.h"
#include "engine/TypeRegistry.h"
#include "msgbus/Controller.h"

#include <string>

class RegionController : public engine::Component, public msgbus::Controller<RegionModel> {
 public:
  std::string regionJsonData = "ZarurudorArav-Regions.json";
  static void Reflect(engine::TypeBuilder<RegionController>& t);
};
