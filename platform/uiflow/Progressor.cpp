/*
 * Turns a progress value into a bar's x scale and a percentage label, skipping whichever of the
 * two is not set.
 */
#include "uiflow/Progressor.h"

#include "engine/FieldCodec.h"

#include <algorithm>
#include <cmath>

namespace uiflow {

void Progressor::SetValue(float value) {
  // NaN and infinities become 0 before clamping; 0.456 then shows as "46%".
  value_ = std::clamp(std::isfinite(value) ? value : 0.0f, 0.0f, 1.0f);
  if (auto* f = fill.Get()) f->transform().localScale.x = value_;
  if (auto* l = label.Get()) l->text = std::to_string(static_cast<int>(std::lround(value_ * 100.0f))) + "%";
}

void Progressor::Reflect(engine::TypeBuilder<Progressor>& t) {
  t.Field("fill", &Progressor::fill).Field("label", &Progressor::label);
}

}  // namespace uiflow
