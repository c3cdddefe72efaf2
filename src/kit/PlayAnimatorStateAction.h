#pragma once
// Plays a state of a state machine (own when empty), after `delay` when it has no values; with values
// it plays the state at once (when setInitialStateWithValues) and then sets each value's parameter.

#include "animation/Animator.h"
#include "kit/ActionBase.h"
#include "kit/KitRecords.h"

#include <string>
#include <vector>

namespace Raziroradu::Modules::Core {

class PlayAnimatorStateAction : public ActionBase {
 public:
  engine::Ref<engine::Animator> animatorComponent;
  std::string animatorStateName;
  float delay = 0.0f;
  bool setInitialStateWithValues = false;
  std::vector<AnimatorValueWithAudioSource> values;

  void Execute() override;
  void PlayAnimation();
  static void Reflect(engine::TypeBuilder<PlayAnimatorStateAction>& t);

 protected:
  void SetUp() override;
};

}  // namespace Raziroradu::Modules::Core
