/*
 * Randomises lights in two ways, both finding their light through LightOf, which prefers the
 * assigned one and falls back to the object's own. LightFlicker counts a timer down across frames,
 * while FlickeringLight draws new values on each physics step without one. If no light is found,
 * nothing is changed.
 */
#include "scenarios/LightFlicker.h"

#include "engine/FieldCodec.h"

#include "engine/Random.h"
#include "engine/SceneObject.h"
#include "engine/Time.h"

namespace {
render::Light* LightOf(const engine::Component& self, const engine::Ref<render::Light>& given) {
  if (auto* l = given.Get()) return l;
  return self.gameObject().GetComponent<render::Light>();
}
}  // namespace

void LightFlicker::Reflect(engine::TypeBuilder<LightFlicker>& t) {
  t.Field("flickerLight", &LightFlicker::flickerLight)
      .Field("minIntensity", &LightFlicker::minIntensity)
      .Field("maxIntensity", &LightFlicker::maxIntensity)
      .Field("speed", &LightFlicker::speed);
}

// Starting at zero makes the first Update pick an intensity without waiting.
void LightFlicker::Start() { timer_ = 0.0f; }

void LightFlicker::Update() {
  timer_ -= engine::Time::deltaTime();
  if (timer_ > 0.0f) return;
  // Adding to the timer keeps the overshoot: at -0.02 with speed 1 the next wait is 0.98 s, so the
  // average interval holds. A speed of zero or less adds back the frame time just subtracted,
  // which gives a new value every frame.
  timer_ += speed > 0.0f ? speed : engine::Time::deltaTime();
  if (auto* light = LightOf(*this, flickerLight)) light->intensity = engine::Random::Range(minIntensity, maxIntensity);
}

void FlickeringLight::Reflect(engine::TypeBuilder<FlickeringLight>& t) {
  t.Field("flickerLight", &FlickeringLight::flickerLight)
      .Field("color", &FlickeringLight::color)
      .Field("maxIntensity", &FlickeringLight::maxIntensity)
      .Field("minIntensity", &FlickeringLight::minIntensity)
      .Field("minRange", &FlickeringLight::minRange)
      .Field("maxRange", &FlickeringLight::maxRange);
}

void FlickeringLight::FixedUpdate() {
  render::Light* light = LightOf(*this, flickerLight);
  if (!light) return;
  light->color = color;
  light->intensity = engine::Random::Range(minIntensity, maxIntensity);
  light->range = engine::Random::Range(minRange, maxRange);
}
