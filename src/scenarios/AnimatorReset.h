#pragma once
// Puts a state machine back to its start. On enable, and whenever one of the watched bools becomes
// true (it is cleared first): plays each listed reset state from time 0, sets each listed bool to
// resetBoolValue, and switches the listed objects on and off.

#include "animation/Animator.h"
#include "engine/Component.h"
#include "engine/SceneObject.h"
#include "engine/TypeRegistry.h"

#include <string>
#include <vector>

class AnimatorReset : public engine::Component {
 public:
  engine::Ref<engine::Animator> animator;  // empty: the one on this object
  std::vector<std::string> resetStates;
  std::vector<std::string> resetBools;
  bool resetBoolValue = false;
  std::vector<engine::Ref<engine::SceneObject>> activateObjects;
  std::vector<engine::Ref<engine::SceneObject>> deactivateObjects;
  std::vector<std::string> watchedBools;
  static void Reflect(engine::TypeBuilder<AnimatorReset>& t);

  void ResetAnimator();
  int resetCount() const { return resets_; }

 protected:
  void OnEnable() override;
  void Update() override;

 private:
  int resets_ = 0;
};
