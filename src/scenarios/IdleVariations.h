#pragma once
// Random idle animations: when its timer expires it sets the integer `variationName` on the state
// machine to a uniform 1 … numberOfVariations and returns it to 0 on the next frame, drawing the next
// wait in minWaitTime … maxWaitTime. The first expiry is at the first frame, or, with
// `waitBeforeFirst` (the variant some scenarios use), after a first drawn wait.

#include "engine/Component.h"
#include "engine/TypeRegistry.h"

#include "animation/Animator.h"

#include <string>

class IdleVariations : public engine::Component {
 public:
  engine::Ref<engine::Animator> animator;  // none: the object's own
  std::string variationName = "IdleVar";
  int numberOfVariations = 2;
  float minWaitTime = 5.0f;
  float maxWaitTime = 15.0f;
  bool waitBeforeFirst = false;
  static void Reflect(engine::TypeBuilder<IdleVariations>& t);

  float timer() const { return timer_; }

 protected:
  void Start() override;
  void Update() override;

 private:
  float timer_ = 0.0f;
  bool resetNext_ = false;
};
