/*
 * Registers the line's points, space, width and colour by name, each bound to its member.
 */
#include "render/LineRenderer.h"

#include "engine/FieldCodec.h"

namespace render {

void LineRenderer::Reflect(engine::TypeBuilder<LineRenderer>& t) {
  t.Field("positions", &LineRenderer::positions)
      .Field("useWorldSpace", &LineRenderer::useWorldSpace)
      .Field("width", &LineRenderer::width)
      .Field("color", &LineRenderer::color);
}

}  // namespace render
