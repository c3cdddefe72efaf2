#pragma once
// Tints the plane that shows the camera image when a scenario darkens or brightens its scene.

#include "engine/Component.h"
#include "engine/Material.h"
#include "engine/TypeRegistry.h"

class BackgroundPlaneController : public engine::Component {
 public:
  engine::Material* backgroundPlaneMaterial = nullptr;

  void OnChangeSceneLightIntensity(float intensity);
  static void Reflect(engine::TypeBuilder<BackgroundPlaneController>& t);

 protected:
  void Start() override;
  void OnDestroy() override;

 private:
  bool listening_ = false;
};
