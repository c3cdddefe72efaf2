/*
 * Sets the flare's brightness on each Update from its world distance to the camera. Both
 * references are resolved anew every time, so a change of main camera is picked up without a
 * restart.
 */
#include "scenarios/LensFlareController.h"

#include "engine/FieldCodec.h"
#include "engine/SceneObject.h"
#include "engine/Transform.h"
#include "scenarios/ScenarioSupport.h"

#include <algorithm>

void LensFlareController::Reflect(engine::TypeBuilder<LensFlareController>& t) {
  t.Field("flare", &LensFlareController::flare)
      .Field("viewCamera", &LensFlareController::viewCamera)
      .Field("minBrightness", &LensFlareController::minBrightness)
      .Field("maxBrightness", &LensFlareController::maxBrightness)
      .Field("minDistance", &LensFlareController::minDistance)
      .Field("maxDistance", &LensFlareController::maxDistance);
}

float LensFlareController::BrightnessAt(float distance) const {
  const float span = maxDistance - minDistance;
  // A zero or negative span would break the division, so it becomes a step: full brightness up to
  // minDistance, the minimum beyond it.
  const float t = span > 0.0f ? std::clamp((distance - minDistance) / span, 0.0f, 1.0f) : (distance <= minDistance ? 0.0f : 1.0f);
  return minBrightness + (maxBrightness - minBrightness) * (1.0f - t);
}

void LensFlareController::Update() {
  render::LensFlare* f = flare.Get() ? flare.Get() : gameObject().GetComponent<render::LensFlare>();
  engine::Camera* c = viewCamera.Get() ? viewCamera.Get() : engine::Camera::main();
  if (!f) {
    scenarios::WarnOnce(*this, "LensFlareController", "no LensFlare to control");
    return;
  }
  if (!c) return;
  f->brightness = BrightnessAt(glm::distance(c->transform().position(), f->transform().position()));
}
