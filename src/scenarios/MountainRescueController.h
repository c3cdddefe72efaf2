#pragma once
// The mountain rescue timing game. Enabling shows the view and starts its indicator; a tap on the
// hotspot pauses it: strictly between -0.25 and 0.25 the climber is rescued (RescuedEventName to the
// state machine, the view hides 4 s later), anywhere else one of the two failure events is sent at
// random (equal odds) and the indicator restarts after 4 s. Taps while a result shows are ignored.
// Disabling hides and pauses the view.

#include "engine/Component.h"
#include "engine/TypeRegistry.h"
#include "gestures/TapGesture.h"
#include "scenarios/MountainRescueView.h"
#include "visualfsm/VisualStateMachine.h"

#include <string>

class MountainRescueController : public engine::Component {
 public:
  engine::Ref<MountainRescueView> view;
  engine::Ref<gestures::TapGesture> hotspot;
  engine::Ref<visualfsm::VisualStateMachine> stateMachine;
  std::string RescuedEventName = "RESCUED";
  std::string FailedEventName1 = "FAILED_1";
  std::string FailedEventName2 = "FAILED_2";
  static constexpr float kRescueZone = 0.25f;
  static constexpr float kResultTime = 4.0f;
  ~MountainRescueController() override;
  static void Reflect(engine::TypeBuilder<MountainRescueController>& t);

  // What a tap on the hotspot does.
  void OnHotspotTapped();
  void HideView();
  void RestartIndicator();
  static bool IsRescue(float value) { return value > -kRescueZone && value < kRescueZone; }

 protected:
  void Start() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  void Send(const std::string& event);
  engine::Ref<gestures::TapGesture> listenedTap_;
  int listener_ = 0;
  bool showingResult_ = false;
};
