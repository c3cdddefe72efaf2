#pragma once
// Flickering lamps. LightFlicker: a random intensity in minIntensity … maxIntensity every `speed`
// seconds. FlickeringLight: every physics step a random intensity and range, with a fixed colour.

#include "engine/Component.h"
#include "engine/TypeRegistry.h"
#include "render/Light.h"

class LightFlicker : public engine::Component {
 public:
  engine::Ref<render::Light> flickerLight;  // none: the object's own
  float minIntensity = 1.0f;
  float maxIntensity = 2.0f;
  float speed = 1.0f;
  static void Reflect(engine::TypeBuilder<LightFlicker>& t);

 protected:
  void Start() override;
  void Update() override;

 private:
  float timer_ = 0.0f;
};

class FlickeringLight : public engine::Component {
 public:
  engine::Ref<render::Light> flickerLight;
  glm::vec4 color{1.0f, 0.92f, 0.016f, 1.0f};  // yellow
  float maxIntensity = 8.0f;
  float minIntensity = 3.0f;
  float minRange = 79.0f;
  float maxRange = 100.0f;
  static void Reflect(engine::TypeBuilder<FlickeringLight>& t);

 protected:
  void FixedUpdate() override;
};
