/*
 * Connects a tap gesture, the view and a state machine into rounds. Start subscribes to the tap,
 * OnHotspotTapped freezes and judges the indicator, and a delayed Invoke ends the result.
 * showingResult_ locks out further taps: a failure releases it in RestartIndicator, but after a
 * rescue it stays set until the next OnEnable.
 */
#include "scenarios/MountainRescueController.h"

#include "engine/FieldCodec.h"
#include "engine/Random.h"
#include "scenarios/ScenarioSupport.h"

MountainRescueController::~MountainRescueController() {
  // Uses the tap remembered in Start, because hotspot may point to another one by now.
  if (auto* tap = listenedTap_.Get()) tap->StateChanged.RemoveListener(listener_);
}

void MountainRescueController::Reflect(engine::TypeBuilder<MountainRescueController>& t) {
  t.Field("view", &MountainRescueController::view)
      .Field("hotspot", &MountainRescueController::hotspot)
      .Field("stateMachine", &MountainRescueController::stateMachine)
      .Field("RescuedEventName", &MountainRescueController::RescuedEventName)
      .Field("FailedEventName1", &MountainRescueController::FailedEventName1)
      .Field("FailedEventName2", &MountainRescueController::FailedEventName2)
      .Operation("OnHotspotTapped", &MountainRescueController::OnHotspotTapped)
      .Operation("HideView", &MountainRescueController::HideView)
      .Operation("RestartIndicator", &MountainRescueController::RestartIndicator);
}

void MountainRescueController::Start() {
  if (auto* tap = hotspot.Get()) {
    // The listener holds a Ref instead of a raw this pointer, so it can check that the controller
    // still exists when a tap comes in.
    const engine::Ref<MountainRescueController> self(this);
    listenedTap_ = tap;
    listener_ = tap->StateChanged.AddListener([self](gestures::GestureRecognizer& g) {
      if (g.state() != gestures::Recognized) return;
      // The subscription outlasts OnDisable, so taps on a disabled controller have to be dropped
      // here.
      if (auto* c = self.Get(); c && c->isActiveAndEnabled()) c->OnHotspotTapped();
    });
  }
}

void MountainRescueController::OnEnable() {
  showingResult_ = false;
  if (auto* v = view.Get()) {
    v->Show(true);
    v->StartIndicator();
  } else {
    scenarios::WarnOnce(*this, "MountainRescueController", "view is not set");
  }
}

void MountainRescueController::OnDisable() {
  // A HideView or RestartIndicator still pending would otherwise fire into the next round if the
  // controller is enabled again soon.
  CancelInvoke();
  if (auto* v = view.Get()) {
    v->Show(false);
    v->Pause();
  }
}

void MountainRescueController::OnHotspotTapped() {
  MountainRescueView* v = view.Get();
  if (!v || showingResult_) return;
  v->Pause();
  showingResult_ = true;
  // Value is read after Pause, so the place judged is the one left on screen. A value of 0.24
  // rescues; exactly 0.25 fails.
  if (IsRescue(v->Value())) {
    Send(RescuedEventName);
    Invoke("HideView", kResultTime);
  } else {
    Send(engine::Random::Range(0, 2) == 0 ? FailedEventName1 : FailedEventName2);
    Invoke("RestartIndicator", kResultTime);
  }
}

void MountainRescueController::HideView() {
  if (auto* v = view.Get()) v->Show(false);
}

void MountainRescueController::RestartIndicator() {
  showingResult_ = false;
  if (auto* v = view.Get()) v->StartIndicator();
}

void MountainRescueController::Send(const std::string& event) {
  if (auto* m = stateMachine.Get()) m->SendEvent(event);
  else scenarios::WarnOnce(*this, "MountainRescueController", "stateMachine is not set");
}
