#pragma once
// Step animation of light intensities: light j gets intensityFactor x value j of the step. Disabling
// restores the first step's intensities.

#include "engine/Object.h"
#include "kit/StepAnimationActionBase.h"
#include "render/Light.h"

#include <vector>

namespace Raziroradu::Modules::Core {

class StepAnimateLightIntensity : public StepAnimationActionBase {
 public:
  float intensityFactor = 5.0f;
  std::vector<engine::Ref<render::Light>> lightObjects;
  std::shared_ptr<engine::TextAsset> config;
  std::vector<std::vector<int>> states;

  void DoStep() override;
  static void Reflect(engine::TypeBuilder<StepAnimateLightIntensity>& t);

 protected:
  void Awake() override { Parse(); }
  void Restore() override;

 private:
  void Parse();
  bool parsed_ = false;
};

}  // namespace Raziroradu::Modules::Core
