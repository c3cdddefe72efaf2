#pragma once
// A lens flare brighter when the camera is nearer: brightness = minBrightness … maxBrightness by
// 1 − the camera distance's position within minDistance … maxDistance (defaults 0.01 … 0.2, 20 … 100).

#include "engine/Camera.h"
#include "engine/Component.h"
#include "engine/TypeRegistry.h"
#include "render/LensFlare.h"

class LensFlareController : public engine::Component {
 public:
  engine::Ref<render::LensFlare> flare;  // empty: the flare on this object
  engine::Ref<engine::Camera> viewCamera;  // empty: the main camera
  float minBrightness = 0.01f;
  float maxBrightness = 0.2f;
  float minDistance = 20.0f;
  float maxDistance = 100.0f;
  static void Reflect(engine::TypeBuilder<LensFlareController>& t);
  float BrightnessAt(float distance) const;

 protected:
  void Update() override;
};
