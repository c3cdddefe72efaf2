/*
 * Turns the blades every frame from one shared value, currentRotorSpeed, which also sets how
 * visible the blur discs are. Activate and Deactivate never turn anything themselves: they start a
 * tween that writes the speed, and Update picks it up.
 */
#include "scenarios/BladeRotation.h"

#include "engine/FieldCodec.h"
#include "engine/SceneObject.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "tweening/Tweener.h"

#include <glm/gtc/quaternion.hpp>

#include <algorithm>

void BladeRotation::Reflect(engine::TypeBuilder<BladeRotation>& t) {
  t.Field("maxRotorSpeed", &BladeRotation::maxRotorSpeed)
      .Field("rotationVector", &BladeRotation::rotationVector)
      .Field("motionBlurRenderers", &BladeRotation::motionBlurRenderers)
      .Field("maxRotorSpeedAdaptionTime", &BladeRotation::maxRotorSpeedAdaptionTime)
      .Field("currentRotorSpeed", &BladeRotation::currentRotorSpeed)
      .Operation("Activate", &BladeRotation::Activate)
      .Operation("Deactivate", &BladeRotation::Deactivate);
}

void BladeRotation::Update() {
  // Scaled by frame time: 100 degrees per second over a 0.02 s frame gives 2 degrees.
  const float degrees = currentRotorSpeed * engine::Time::deltaTime();
  // A zero axis has no direction to normalise, so the blades then stay still.
  if (glm::length(rotationVector) > 0.0f) {
    // Multiplying on the right applies the step about the blades' own axis, whatever way they are
    // already turned.
    transform().localRotation =
        transform().localRotation * glm::angleAxis(glm::radians(degrees), glm::normalize(rotationVector));
  }
  // Half of the top speed gives alpha 0.5, and speeds beyond either end are held at 0 or 1. A top
  // speed of 0 would divide by zero, so the discs are invisible then.
  const float alpha = maxRotorSpeed > 0.0f ? std::clamp(currentRotorSpeed / maxRotorSpeed, 0.0f, 1.0f) : 0.0f;
  for (auto& blur : motionBlurRenderers) {
    if (auto* r = blur.Get()) r->color = glm::vec4(1.0f, 1.0f, 1.0f, alpha);
  }
}

void BladeRotation::Activate() { TweenSpeed(0.0f, maxRotorSpeed); }

// Starts from the present speed, so stopping midway through the ramp-up, say at 40, slows from 40
// without a jump.
void BladeRotation::Deactivate() { TweenSpeed(currentRotorSpeed, 0.0f); }

void BladeRotation::TweenSpeed(float from, float to) {
  const engine::Ref<BladeRotation> self(this);
  tweening::Tweener::ValueTo(gameObject(), tweening::TweenArgs()
                                               .Set("from", from)
                                               .Set("to", to)
                                               .Set("time", maxRotorSpeedAdaptionTime)
                                               .Set("onupdate", std::function<void(float)>([self](float v) {
                                                      // Looks the component up on each step, as it may be
                                                      // gone before the tween ends.
                                                      if (auto* b = self.Get()) b->OnUpdateRotorSpeed(v);
                                                    })));
}

void BladeRotation::OnDisable() {
  // Stopped before the speed is zeroed, so that no later tween step writes a speed back.
  tweening::Tweener::Stop(gameObject());
  currentRotorSpeed = 0.0f;
}
