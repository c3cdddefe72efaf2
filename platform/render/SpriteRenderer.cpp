/*
 * Publishes the sprite renderer's fields by name to the type builder; a field left out here stays
 * unregistered.
 */
#include "render/SpriteRenderer.h"

#include "engine/FieldCodec.h"

namespace render {

void SpriteRenderer::Reflect(engine::TypeBuilder<SpriteRenderer>& t) {
  t.Field("sprite", &SpriteRenderer::sprite)
      .Field("color", &SpriteRenderer::color)
      .Field("pixelsPerUnit", &SpriteRenderer::pixelsPerUnit)
      .Field("sortingOrder", &SpriteRenderer::sortingOrder);
}

}  // namespace render
