/*
 * Shows one of two pages for a limited time; both share the delayed HideNewspapers call, so the
 * page shown last decides when they go.
 */
#include "scenarios/PoliceView.h"

#include "engine/FieldCodec.h"

void PoliceView::Reflect(engine::TypeBuilder<PoliceView>& t) {
  t.Field("BreakOut", &PoliceView::BreakOut)
      .Field("Found", &PoliceView::Found)
      .Field("InvokeHideTime", &PoliceView::InvokeHideTime)
      .Operation("ShowBreakOut", &PoliceView::ShowBreakOut)
      .Operation("ShowFound", &PoliceView::ShowFound)
      .Operation("HideNewspapers", &PoliceView::HideNewspapers);
}

// The pending hide is cancelled and both pages are cleared first, so the view comes up without a
// page even when show is true.
void PoliceView::Show(bool show) {
  CancelInvoke("HideNewspapers");
  HideNewspapers();
  gameObject().SetActive(show);
}

void PoliceView::ShowBreakOut() {
  if (auto* page = BreakOut.Get()) page->SetActive(true);
  CancelInvoke("HideNewspapers");
  Invoke("HideNewspapers", InvokeHideTime);
}

void PoliceView::ShowFound() {
  if (auto* page = Found.Get()) page->SetActive(true);
  // Restarts the countdown: with the default 4 s, a found page shown 3 s after the breakout page
  // stays until 7 s instead of going at 4 s.
  CancelInvoke("HideNewspapers");
  Invoke("HideNewspapers", InvokeHideTime);
}

void PoliceView::HideNewspapers() {
  if (auto* page = BreakOut.Get()) page->SetActive(false);
  if (auto* page = Found.Get()) page->SetActive(false);
}
