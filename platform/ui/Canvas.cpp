#include "ui/Canvas.h"
#include "engine/FieldCodec.h"

namespace engine {

void Canvas::Reflect(TypeBuilder<Canvas>& t) { t.Field("renderMode", &Canvas::renderMode)
      .Field("sortingOrder", &Canvas::sortingOrder)
      .Field("worldCamera", &Canvas::worldCamera); }

}  // namespace engine
