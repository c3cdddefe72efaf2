#pragma once
// Every frame, when the watched bool is true: switches its object lists on and off and writes
// setActivationBoolToSate back to the bool.

#include "animation/Animator.h"
#include "engine/Component.h"
#include "engine/SceneObject.h"
#include "engine/TypeRegistry.h"

#include <string>
#include <vector>

class ActivateOnAnimatorValue : public engine::Component {
 public:
  engine::Ref<engine::Animator> animator;  // empty: the one on this object
  std::string watchedBool;
  std::vector<engine::Ref<engine::SceneObject>> activateObjects;
  std::vector<engine::Ref<engine::SceneObject>> deactivateObjects;
  bool setActivationBoolToSate = false;
  static void Reflect(engine::TypeBuilder<ActivateOnAnimatorValue>& t);

 protected:
  void Update() override;
};
