#pragma once
// Random idles around a median: after a wait drawn in median ± variation / 2 (the variation limited to
// the median) the integer `idleVariable` becomes a uniform 1 … numberOfIdles; 0.1 s later
// ResetIdleAnim() returns it to 0 and a new wait starts. ResetCooldown() only restarts the wait.

#include "animation/Animator.h"
#include "engine/Component.h"
#include "engine/TypeRegistry.h"

#include <string>

class RandomizeIdle : public engine::Component {
 public:
  engine::Ref<engine::Animator> animator;
  std::string idleVariable = "IdleState";
  int numberOfIdles = 2;
  float median = 3.0f;
  float variation = 2.0f;
  static void Reflect(engine::TypeBuilder<RandomizeIdle>& t);

  void ResetIdleAnim();
  void ResetCooldown();
  float cooldown() const { return cooldown_; }
  bool waiting() const { return waiting_; }

 protected:
  void Start() override;
  void Update() override;

 private:
  float cooldown_ = 0.0f;
  bool waiting_ = false;
};
