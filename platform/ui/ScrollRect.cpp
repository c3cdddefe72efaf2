/*
 * Registers the vertical scroll position as a field under its own name.
 */
#include "ui/ScrollRect.h"
#include "engine/FieldCodec.h"

namespace engine {

void ScrollRect::Reflect(TypeBuilder<ScrollRect>& t) {
  t.Field("verticalNormalizedPosition", &ScrollRect::verticalNormalizedPosition);
}

}  // namespace engine
