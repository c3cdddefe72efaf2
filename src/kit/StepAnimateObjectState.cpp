/*
 * Switches objects on and off from a text pattern, one row per step. Parse settles the object list
 * and the rows once, then DoStep applies a row and schedules the next.
 */
#include "kit/StepAnimateObjectState.h"

#include "engine/FieldCodec.h"

namespace Raziroradu::Modules::Core {

void StepAnimateObjectState::Reflect(engine::TypeBuilder<StepAnimateObjectState>& t) {
  t.Base<StepAnimationActionBase>()
      .Field("lights", &StepAnimateObjectState::lights)
      .Field("config", &StepAnimateObjectState::config);
}

void StepAnimateObjectState::Parse() {
  if (parsed_) return;
  parsed_ = true;
  // Must come before SplitPattern, because the number of objects is the least number of values
  // each line needs.
  if (lights.empty()) {
    for (const auto& child : gameObject().children()) lights.emplace_back(child.get());
  }
  states.clear();
  bool ok = false;
  auto lines = SplitPattern(*this, config, lights.size(), ok);
  if (!ok) return;
  for (const auto& line : lines) {
    std::vector<bool> row;
    for (size_t j = 0; j < lights.size(); ++j) row.push_back(line[j] == "1");
    states.push_back(std::move(row));
  }
}

void StepAnimateObjectState::DoStep() {
  Parse();
  if (states.empty()) return;
  // The row and the object list are copied, so a change to states or lights during SetActive
  // cannot disturb the loop.
  const std::vector<bool> step = states[static_cast<size_t>(TakeStepIndex(states.size()))];
  const auto objects = lights;
  for (size_t j = 0; j < objects.size() && j < step.size(); ++j) {
    if (engine::SceneObject* o = objects[j].Get()) o->SetActive(step[j]);
  }
  ScheduleNext();
}

}  // namespace Raziroradu::Modules::Core
