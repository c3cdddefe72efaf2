/*
 * Keeps a canvas listed in the graphic registry while it is enabled, registers its fields, and
 * works out the factor that fits its reference layout to a screen.
 */
#include "ui/Canvas.h"

#include "engine/FieldCodec.h"
#include "ui/detail/GraphicRegistry.h"

#include <algorithm>
#include <cmath>

namespace engine {

// Also here: a component destroyed without being disabled first must not stay listed.
Canvas::~Canvas() { detail::GraphicRegistry::RemoveCanvas(this); }
void Canvas::OnEnable() { detail::GraphicRegistry::AddCanvas(this); }
void Canvas::OnDisable() { detail::GraphicRegistry::RemoveCanvas(this); }

void Canvas::Reflect(TypeBuilder<Canvas>& t) { t.Field("renderMode", &Canvas::renderMode)
      .Field("sortingOrder", &Canvas::sortingOrder)
      .Field("worldCamera", &Canvas::worldCamera)
      .Field("referenceResolution", &Canvas::referenceResolution)
      .Field("matchWidthOrHeight", &Canvas::matchWidthOrHeight)
      .Field("screenMatchMode", &Canvas::screenMatchMode); }

float Canvas::ScaleFor(glm::vec2 screen) const {
  const glm::vec2 ref = referenceResolution;
  if (!(ref.x > 0.0f && ref.y > 0.0f && screen.x > 0.0f && screen.y > 0.0f)) return 1.0f;
  if (screenMatchMode == ScreenMatchMode::Expand) return std::min(screen.x / ref.x, screen.y / ref.y);
  const float match = std::clamp(std::isfinite(matchWidthOrHeight) ? matchWidthOrHeight : 0.0f, 0.0f, 1.0f);
  // Blending logarithms lets halving and doubling cancel out: ratios of 0.5 and 2 with a match of
  // 0.5 give -0.5 + 0.5 = 0, a scale of 1, where a plain average would give 1.25.
  const float logScale = std::log2(screen.x / ref.x) * (1.0f - match) + std::log2(screen.y / ref.y) * match;
  return std::exp2(logScale);
}

}  // namespace engine
