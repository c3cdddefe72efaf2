#pragma once
// Base of the step animations: while enabled they apply one step of a pattern every stepTime seconds
// (the first one stepTime after enabling), cycling forever; disabling cancels the pending step and
// applies the member's restore. stepIndex is kept across re-enabling, so a pattern continues where
// it stopped. Patterns come from text assets: one line per step, values split at single spaces,
// empty lines skipped; a pattern with a bad token or a short line is reported once (naming object,
// field and line) and the animation applies no steps.

#include "engine/Assets.h"
#include "engine/Component.h"
#include "engine/TypeRegistry.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Raziroradu::Modules::Core {

class StepAnimationActionBase : public engine::Component {
 public:
  float stepTime = 1.0f;
  int stepIndex = 0;

  virtual void DoStep() {}
  static void Reflect(engine::TypeBuilder<StepAnimationActionBase>& t);

  // The pattern's lines split into tokens; empty with one error line when a line has fewer than
  // `minValues` values or the text asset is missing.
  static std::vector<std::vector<std::string>> SplitPattern(const engine::Component& who,
                                                            const std::shared_ptr<engine::TextAsset>& config,
                                                            size_t minValues, bool& ok);

 protected:
  void OnEnable() override;
  void OnDisable() override;
  virtual void Restore() {}
  void ScheduleNext() { Invoke("DoStep", stepTime); }
  // Next index to apply, wrapping at count (0 when there are no steps).
  int TakeStepIndex(size_t count);
};

}  // namespace Raziroradu::Modules::Core
