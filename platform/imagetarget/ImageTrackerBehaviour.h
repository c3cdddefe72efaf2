#pragma once
// The image tracker's settings as scene data: how many pages it tracks at once, how many frames a page
// must be seen before found and missed before lost, and the smoothing filter.

#include "engine/Component.h"
#include "engine/TypeRegistry.h"

namespace imagetarget {

class ImageTrackerBehaviour : public engine::Component {
 public:
  int maxSimultaneousTargets = 4;
  int framesBeforeFound = 2;
  int missedFramesBeforeLost = 3;
  bool filterEnabled = true;
  float filterMinCutoff = 1.0f;
  float filterBeta = 2.0f;
  float horizontalFov = 60.0f;
  std::string calibrationFile;

  void Apply();
  static void Reflect(engine::TypeBuilder<ImageTrackerBehaviour>& t);

 protected:
  void Awake() override { Apply(); }
};

// Registers the AR engine's component types.
void RegisterImageTargetTypes();

}  // namespace imagetarget
