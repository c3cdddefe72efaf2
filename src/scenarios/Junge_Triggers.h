#pragma once
// The farm boy: the trigger `IdleTrigger` each time after a wait drawn in 0.8 … 1.2 × IdleVariation.
// Markers: AttractHens() triggers "feed" on every hen; WaitToReturn() clears the bool `returnBool`
// after the same kind of wait.

#include "animation/Animator.h"
#include "engine/Component.h"
#include "engine/TypeRegistry.h"

#include <string>
#include <vector>

class Junge_Triggers : public engine::Component {
 public:
  engine::Ref<engine::Animator> animator;
  std::vector<engine::Ref<engine::Animator>> hens;
  std::string IdleTrigger = "Idle_1";
  float IdleVariation = 5.0f;
  std::string returnBool = "feedChickens";
  static void Reflect(engine::TypeBuilder<Junge_Triggers>& t);

  void AttractHens();
  void WaitToReturn();
  void ClearReturn();

 protected:
  void Start() override;
  void Update() override;

 private:
  float DrawWait() const;
  float timer_ = 0.0f;
};
