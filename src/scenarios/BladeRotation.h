#pragma once
// Spins rotor blades about rotationVector (local) by currentRotorSpeed degrees per second and fades the
// motion-blur discs in with speed (white, alpha = speed / maxRotorSpeed). Activate() and Deactivate()
// (animation markers) tween the speed up to maxRotorSpeed or down to 0 over maxRotorSpeedAdaptionTime;
// disabling stops the tweens and the blades.

#include "engine/Component.h"
#include "engine/TypeRegistry.h"
#include "render/ModelRenderer.h"

#include <glm/glm.hpp>

#include <vector>

class BladeRotation : public engine::Component {
 public:
  float maxRotorSpeed = 100.0f;
  glm::vec3 rotationVector{0.0f, 1.0f, 0.0f};
  std::vector<engine::Ref<render::ModelRenderer>> motionBlurRenderers;
  float maxRotorSpeedAdaptionTime = 3.0f;
  float currentRotorSpeed = 0.0f;
  static void Reflect(engine::TypeBuilder<BladeRotation>& t);

  void Activate();
  void Deactivate();
  void OnUpdateRotorSpeed(float speed) { currentRotorSpeed = speed; }

 protected:
  void Update() override;
  void OnDisable() override;

 private:
  void TweenSpeed(float from, float to);
};
