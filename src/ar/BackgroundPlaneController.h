#pragma once
// Tints the plane that shows the camera image when a scenario darkens or brightens its scene.

#include "engine/Component.h"
#include "engine/Material.h"
#include "engine/Object.h"
#include "engine/Renderer.h"
#include "engine/TypeRegistry.h"

class BackgroundPlaneController : public engine::Component {
 public:
  // The material of the renderer taken on the first frame; null once that renderer is gone. The
  // material belongs to the renderer, so only a handle to the renderer is kept.
  engine::Material* backgroundPlaneMaterial() const;

  void OnChangeSceneLightIntensity(float intensity);
  static void Reflect(engine::TypeBuilder<BackgroundPlaneController>& t);

 protected:
  void Start() override;
  void OnDestroy() override;

 private:
  engine::Ref<engine::Renderer> backgroundPlaneRenderer_;
  bool listening_ = false;
};
