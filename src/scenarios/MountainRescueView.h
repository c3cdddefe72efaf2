#pragma once
// The rescue game's picture: an indicator slider moved by the view's state machine (a looping state,
// indicatorState, that moves the indicator's local x between -sliderRange and +sliderRange). The
// controller pauses and restarts it and reads where it stands (-1 … 1).

#include "animation/Animator.h"
#include "engine/Component.h"
#include "engine/SceneObject.h"
#include "engine/TypeRegistry.h"

#include <string>

class MountainRescueView : public engine::Component {
 public:
  engine::Ref<engine::Animator> indicatorAnimator;
  engine::Ref<engine::SceneObject> indicator;
  engine::Ref<engine::SceneObject> visuals;  // shown and hidden; empty: this object
  std::string indicatorState = "Indicator";
  float sliderRange = 1.0f;
  static void Reflect(engine::TypeBuilder<MountainRescueView>& t);

  void Show(bool shown);
  void Hide() { Show(false); }
  void StartIndicator();
  void Pause();
  bool paused() const { return paused_; }
  // The indicator's place: -1 at the left end, 0 in the middle, 1 at the right end.
  float Value() const;

 private:
  bool paused_ = false;
};
