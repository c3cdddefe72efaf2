/*
 * Registers the flare's three fields by name, each bound to its member.
 */
#include "render/LensFlare.h"

#include "engine/FieldCodec.h"

namespace render {

void LensFlare::Reflect(engine::TypeBuilder<LensFlare>& t) {
  t.Field("brightness", &LensFlare::brightness).Field("size", &LensFlare::size).Field("color", &LensFlare::color);
}

}  // namespace render
