#pragma once
// Fires the trigger `triggerName` again and again, each time after a wait drawn in
// minWaitTime … maxWaitTime.

#include "animation/Animator.h"
#include "engine/Component.h"
#include "engine/TypeRegistry.h"

#include <string>

class IdleVar : public engine::Component {
 public:
  engine::Ref<engine::Animator> animator;
  std::string triggerName = "IdleVar";
  float minWaitTime = 5.0f;
  float maxWaitTime = 15.0f;
  static void Reflect(engine::TypeBuilder<IdleVar>& t);

 protected:
  void Start() override;
  void Update() override;

 private:
  float timer_ = 0.0f;
};
