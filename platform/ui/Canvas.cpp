#include "ui/Canvas.h"

#include "engine/FieldCodec.h"

#include <algorithm>
#include <cmath>

namespace engine {

void Canvas::Reflect(TypeBuilder<Canvas>& t) { t.Field("renderMode", &Canvas::renderMode)
      .Field("sortingOrder", &Canvas::sortingOrder)
      .Field("worldCamera", &Canvas::worldCamera)
      .Field("referenceResolution", &Canvas::referenceResolution)
      .Field("matchWidthOrHeight", &Canvas::matchWidthOrHeight); }

float Canvas::ScaleFor(glm::vec2 screen) const {
  const glm::vec2 ref = referenceResolution;
  if (!(ref.x > 0.0f && ref.y > 0.0f && screen.x > 0.0f && screen.y > 0.0f)) return 1.0f;
  const float match = std::clamp(std::isfinite(matchWidthOrHeight) ? matchWidthOrHeight : 0.0f, 0.0f, 1.0f);
  const float logScale = std::log2(screen.x / ref.x) * (1.0f - match) + std::log2(screen.y / ref.y) * match;
  return std::exp2(logScale);
}

}  // namespace engine
