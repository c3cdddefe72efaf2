/*
 * Carries scene fields into the AR engine's tracker settings and registers the two AR component
 * types by name. Apply runs when the component awakes, and a field changed later reaches the
 * tracker once Apply is called again.
 */
#include "imagetarget/ImageTrackerBehaviour.h"

#include "engine/FieldCodec.h"
#include "imagetarget/ArEngine.h"
#include "imagetarget/ImageTargetBehaviour.h"
#include "imagetarget/ImageTracker.h"

namespace imagetarget {

// Starts from the tracker's current settings, so those without a field here, such as minInliers,
// recognitionBudgetMs and the filter's derivativeCutoffHz, keep their values.
void ImageTrackerBehaviour::Apply() {
  TrackerSettings settings = ArEngine::Instance().Tracker().Settings();
  settings.maxSimultaneousTargets = maxSimultaneousTargets;
  settings.framesBeforeFound = framesBeforeFound;
  settings.missedFramesBeforeLost = missedFramesBeforeLost;
  settings.filterEnabled = filterEnabled;
  settings.filter.minCutoffHz = filterMinCutoff;
  settings.filter.beta = filterBeta;
  settings.horizontalFovDegrees = horizontalFov;
  settings.calibrationFile = calibrationFile;
  ArEngine::Instance().SetTrackerSettings(settings);
}

// A new setting needs a line here as well as in Apply, or it is not described to the type builder.
void ImageTrackerBehaviour::Reflect(engine::TypeBuilder<ImageTrackerBehaviour>& t) {
  t.Field("maxSimultaneousTargets", &ImageTrackerBehaviour::maxSimultaneousTargets)
      .Field("framesBeforeFound", &ImageTrackerBehaviour::framesBeforeFound)
      .Field("missedFramesBeforeLost", &ImageTrackerBehaviour::missedFramesBeforeLost)
      .Field("filterEnabled", &ImageTrackerBehaviour::filterEnabled)
      .Field("filterMinCutoff", &ImageTrackerBehaviour::filterMinCutoff)
      .Field("filterBeta", &ImageTrackerBehaviour::filterBeta)
      .Field("horizontalFov", &ImageTrackerBehaviour::horizontalFov)
      .Field("calibrationFile", &ImageTrackerBehaviour::calibrationFile);
}

void RegisterImageTargetTypes() {
  engine::TypeRegistry::Register<ImageTrackerBehaviour>("ImageTrackerBehaviour");
  engine::TypeRegistry::Register<ImageTargetBehaviour>("ImageTargetBehaviour");
}

}  // namespace imagetarget
