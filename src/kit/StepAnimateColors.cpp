/*
 * Plays a text pattern as colour changes: each row holds one index into colors per listed object.
 * The pattern is parsed once, and every later step only looks up the stored rows. A pattern that
 * fails to parse leaves states empty, so DoStep returns before scheduling and the cycle ends
 * there.
 */
#include "kit/StepAnimateColors.h"

#include "engine/FieldCodec.h"
#include "engine/Log.h"
#include "kit/KitColors.h"
#include "kit/KitRecords.h"
#include "kit/KitSupport.h"

namespace Raziroradu::Modules::Core {

void StepAnimateColors::Reflect(engine::TypeBuilder<StepAnimateColors>& t) {
  t.Base<StepAnimationActionBase>()
      .Field("colors", &StepAnimateColors::colors)
      .Field("colorObjects", &StepAnimateColors::colorObjects)
      .Field("config", &StepAnimateColors::config);
}

void StepAnimateColors::Parse() {
  if (parsed_) return;
  // Set before the work, so a bad pattern is reported once although DoStep calls Parse again.
  parsed_ = true;
  states.clear();
  bool ok = false;
  auto lines = SplitPattern(*this, config, colorObjects.size(), ok);
  if (!ok) return;
  std::vector<std::vector<int>> parsed;
  for (size_t l = 0; l < lines.size(); ++l) {
    std::vector<int> row;
    for (size_t j = 0; j < colorObjects.size(); ++j) {
      auto v = ParseInvariantInt(lines[l][j]);
      // With three colours the tokens 0, 1 and 2 pass, while 3, -1 and non-numbers reject the
      // whole pattern.
      if (!v || *v < 0 || static_cast<size_t>(*v) >= colors.size()) {
        engine::Log::Error(Who(*this) + ": field 'config': step " + std::to_string(l + 1) + " value " +
                           std::to_string(j + 1) + " '" + lines[l][j] + "' is not a colour index 0 to " +
                           std::to_string(static_cast<int>(colors.size()) - 1));
        return;
      }
      row.push_back(*v);
    }
    parsed.push_back(std::move(row));
  }
  // Reached only when every row is good, so states never holds part of a pattern.
  states = std::move(parsed);
}

void StepAnimateColors::DoStep() {
  Parse();
  if (states.empty()) return;
  const auto& step = states[static_cast<size_t>(TakeStepIndex(states.size()))];
  for (size_t j = 0; j < colorObjects.size() && j < step.size(); ++j) {
    if (engine::SceneObject* o = colorObjects[j].Get()) SetRendererColor(*o, colors[static_cast<size_t>(step[j])]);
  }
  ScheduleNext();
}

void StepAnimateColors::Restore() {
  if (colors.empty()) return;
  for (const auto& ref : colorObjects) {
    if (engine::SceneObject* o = ref.Get()) SetRendererColor(*o, colors[0]);
  }
}

}  // namespace Raziroradu::Modules::Core
