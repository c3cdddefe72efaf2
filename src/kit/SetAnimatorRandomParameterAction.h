#pragma once
// Sets one parameter record drawn at random from randomParameters (uniform index), then plays the
// record's audio source if it has one; an Inactive record does nothing, its sound included.

#include "animation/Animator.h"
#include "kit/ActionBase.h"
#include "kit/KitRecords.h"

#include <vector>

namespace Raziroradu::Modules::Core {

class SetAnimatorRandomParameterAction : public ActionBase {
 public:
  engine::Ref<engine::Animator> animatorComponent;
  std::vector<AnimatorValueWithAudioSource> randomParameters;

  void Execute() override;
  static void Reflect(engine::TypeBuilder<SetAnimatorRandomParameterAction>& t);

 protected:
  void SetUp() override;
};

}  // namespace Raziroradu::Modules::Core
