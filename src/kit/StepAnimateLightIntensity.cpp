/*
 * Drives light intensities from a text pattern of whole numbers, one row per step and one value
 * per light. Parsing happens once, and the stored rows serve both DoStep and Restore. Without a
 * valid pattern states stays empty, so no light is touched and no further step is scheduled.
 */
#include "kit/StepAnimateLightIntensity.h"

#include "engine/FieldCodec.h"
#include "engine/Log.h"
#include "kit/KitRecords.h"
#include "kit/KitSupport.h"

namespace Raziroradu::Modules::Core {

void StepAnimateLightIntensity::Reflect(engine::TypeBuilder<StepAnimateLightIntensity>& t) {
  t.Base<StepAnimationActionBase>()
      .Field("intensityFactor", &StepAnimateLightIntensity::intensityFactor)
      .Field("lightObjects", &StepAnimateLightIntensity::lightObjects)
      .Field("config", &StepAnimateLightIntensity::config);
}

void StepAnimateLightIntensity::Parse() {
  if (parsed_) return;
  parsed_ = true;
  states.clear();
  bool ok = false;
  auto lines = SplitPattern(*this, config, lightObjects.size(), ok);
  if (!ok) return;
  std::vector<std::vector<int>> parsed;
  for (size_t l = 0; l < lines.size(); ++l) {
    std::vector<int> row;
    for (size_t j = 0; j < lightObjects.size(); ++j) {
      auto v = ParseInvariantInt(lines[l][j]);
      // Only the number format is checked; there is no range limit, so negative values are
      // accepted too.
      if (!v) {
        engine::Log::Error(Who(*this) + ": field 'config': step " + std::to_string(l + 1) + " value " +
                           std::to_string(j + 1) + " '" + lines[l][j] + "' is not a whole number");
        return;
      }
      row.push_back(*v);
    }
    parsed.push_back(std::move(row));
  }
  states = std::move(parsed);
}

void StepAnimateLightIntensity::DoStep() {
  Parse();
  if (states.empty()) return;
  const auto& step = states[static_cast<size_t>(TakeStepIndex(states.size()))];
  for (size_t j = 0; j < lightObjects.size() && j < step.size(); ++j) {
    // With the default factor of 5, a pattern value of 3 gives an intensity of 15. The factor is
    // read at every step, so changing it takes effect at the next one.
    if (render::Light* light = lightObjects[j].Get()) light->intensity = intensityFactor * static_cast<float>(step[j]);
  }
  ScheduleNext();
}

// Goes back to row 0 of the pattern, not to the intensities the lights had before enabling.
void StepAnimateLightIntensity::Restore() {
  if (states.empty()) return;
  for (size_t j = 0; j < lightObjects.size() && j < states[0].size(); ++j) {
    if (render::Light* light = lightObjects[j].Get()) light->intensity = intensityFactor * static_cast<float>(states[0][j]);
  }
}

}  // namespace Raziroradu::Modules::Core
