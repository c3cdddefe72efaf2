#pragma once
// A button icon that swaps between its normal and its loading look, with a spiral effect.

#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/ParticleSystem.h"
#include "engine/SceneObject.h"
#include "engine/TypeRegistry.h"

class SwapLoadIcon : public engine::Component {
 public:
  engine::Ref<engine::SceneObject> loader;
  engine::Ref<engine::SceneObject> loadingIcon;
  engine::Ref<engine::SceneObject> activeIcon;
  engine::Ref<engine::ParticleSystem> loaderSpiral;

  void StateIsLoading();
  void StateFinishedLoading();
  void StopLoadParticles();
  void LoadScenario() {}
  static void Reflect(engine::TypeBuilder<SwapLoadIcon>& t);
};
