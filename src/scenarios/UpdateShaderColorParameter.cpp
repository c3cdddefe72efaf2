/*
 * Animates a colour parameter on the materials of a group of renderers. Update measures the time
 * since OnEnable, leaves early outside the time window, and asks ColorAt for one colour that all
 * targets share in that frame.
 */
#include "scenarios/UpdateShaderColorParameter.h"

#include "animation/AnimationCurveField.h"
#include "engine/FieldCodec.h"
#include "engine/SceneObject.h"
#include "engine/Time.h"
#include "scenarios/ScenarioSupport.h"

#include <cmath>

void UpdateShaderColorParameter::Reflect(engine::TypeBuilder<UpdateShaderColorParameter>& t) {
  t.Field("renderers", &UpdateShaderColorParameter::renderers)
      .Field("parameterName", &UpdateShaderColorParameter::parameterName)
      .Field("colorA", &UpdateShaderColorParameter::colorA)
      .Field("colorB", &UpdateShaderColorParameter::colorB)
      .Field("curve", &UpdateShaderColorParameter::curve)
      .Field("startTime", &UpdateShaderColorParameter::startTime)
      .Field("endTime", &UpdateShaderColorParameter::endTime)
      .Field("cycleDuration", &UpdateShaderColorParameter::cycleDuration);
}

void UpdateShaderColorParameter::OnEnable() { enabledAt_ = engine::Time::timeAsDouble(); }

glm::vec4 UpdateShaderColorParameter::ColorAt(float secondsSinceEnabled) const {
  // The phase is in seconds, not a 0 to 1 fraction: with cycleDuration 2, 5 s gives phase 1, the
  // default curve's last key. A duration of zero or less holds the phase at 0.
  const float phase = cycleDuration > 0.0f ? std::fmod(secondsSinceEnabled, cycleDuration) : 0.0f;
  return glm::mix(colorA, colorB, curve.Evaluate(phase));
}

void UpdateShaderColorParameter::Update() {
  // Subtracting in double before narrowing keeps precision when the clock has run long.
  const auto since = static_cast<float>(engine::Time::timeAsDouble() - enabledAt_);
  if (since < startTime || since > endTime) return;
  if (!engine::Material::HasColor(parameterName)) {
    scenarios::WarnOnce(*this, "UpdateShaderColorParameter", "no material has the colour parameter '" + parameterName + "'");
    return;
  }
  const glm::vec4 color = ColorAt(since);
  std::vector<engine::Renderer*> targets;
  for (const auto& r : renderers) {
    if (auto* renderer = r.Get()) targets.push_back(renderer);
  }
  // Tests the configured list, not targets, so a list holding just unset references does not fall
  // back to the children.
  if (renderers.empty()) targets = gameObject().GetComponentsInChildren<engine::Renderer>();
  for (engine::Renderer* r : targets) r->material()->SetColor(parameterName, color);
}
