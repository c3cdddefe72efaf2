/*
 * Controls the indicator through its Animator's speed and reads the outcome back from the
 * indicator's transform. Pause leaves the indicator where it stands, so Value can still be read
 * afterwards. paused_ follows the last request, even when no Animator is set.
 */
#include "scenarios/MountainRescueView.h"

#include "engine/FieldCodec.h"
#include "engine/Transform.h"
#include "scenarios/ScenarioSupport.h"

void MountainRescueView::Reflect(engine::TypeBuilder<MountainRescueView>& t) {
  t.Field("indicatorAnimator", &MountainRescueView::indicatorAnimator)
      .Field("indicator", &MountainRescueView::indicator)
      .Field("visuals", &MountainRescueView::visuals)
      .Field("indicatorState", &MountainRescueView::indicatorState)
      .Field("sliderRange", &MountainRescueView::sliderRange)
      .Operation("Hide", &MountainRescueView::Hide)
      .Operation("StartIndicator", &MountainRescueView::StartIndicator)
      .Operation("Pause", &MountainRescueView::Pause);
}

void MountainRescueView::Show(bool shown) {
  if (engine::SceneObject* v = visuals.Get()) v->SetActive(shown);
  else gameObject().SetActive(shown);
}

void MountainRescueView::StartIndicator() {
  paused_ = false;
  engine::Animator* a = indicatorAnimator.Get();
  if (!a) {
    scenarios::WarnOnce(*this, "MountainRescueView", "indicatorAnimator is not set");
    return;
  }
  // Pause leaves the speed at 0, and the restarted state would stand still without this.
  a->speed = 1.0f;
  a->Play(indicatorState, 0, 0.0f);
}

void MountainRescueView::Pause() {
  paused_ = true;
  if (auto* a = indicatorAnimator.Get()) a->speed = 0.0f;
}

float MountainRescueView::Value() const {
  const engine::SceneObject* i = indicator.Get();
  // The negated comparison also catches a NaN range, and 1 lies outside the rescue zone.
  if (!i || !(sliderRange > 0.0f)) return 1.0f;  // nothing to read: never a rescue
  // A local x of -0.5 with a sliderRange of 2 gives -0.25. The result is not clamped, so an
  // indicator beyond the range reads past 1 or -1.
  return i->transform().localPosition.x / sliderRange;
}
