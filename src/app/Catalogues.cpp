/*
 * Reads the regions file into records, using field descriptions that tie JSON keys to members. The
 * nesting check comes first, and only text that passes it reaches the typed reader.
 */
#include "app/Catalogues.h"

#include "data/DataSetParser.h"

#include "json/JsonTypeRegistry.h"
#include "json/TypedJsonReader.h"

#include <string>

namespace {

const engine::JsonTypeRegistry& Registry() {
  static engine::JsonTypeRegistry registry;
  // Initialising a static runs the lambda once, on the first call, so the types are not registered
  // again on later reads.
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
  // Deep nesting would overflow the stack inside the JSON library.
  if (const size_t at = DataSetParser::FindTooDeepNesting(text); at != std::string_view::npos) {
    // A null record with a message signals failure; the offset tells where the limit was passed.
    return {nullptr, "$: arrays and objects nested deeper than " + std::to_string(DataSetParser::kMaxNesting) +
                         " levels at offset " + std::to_string(at)};
  }
  return engine::TypedJsonReader(Registry()).Read<Catalogues>(text);
}
