#include "app/Catalogues.h"

#include "engine/JsonTypeRegistry.h"
#include "engine/TypedJsonReader.h"

namespace {

const engine::JsonTypeRegistry& Registry() {
  static engine::JsonTypeRegistry registry;
  static const bool described = [] {
    registry.Register<CatalogueGroup>("CatalogueGroup")
        .Field("GroupName", &CatalogueGroup::GroupName)
        .Field("Regions", &CatalogueGroup::Regions);
    registry.Register<Catalogues>("Catalogues").Field("CatalogueGroups", &Catalogues::CatalogueGroups, true);
    return true;
  }();
  (void)described;
  return registry;
}

}  // namespace

engine::JsonResult<Catalogues> Catalogues::Read(std::string_view text) {
  return engine::TypedJsonReader(Registry()).Read<Catalogues>(text);
}
