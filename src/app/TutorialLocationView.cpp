/*
 * Shows the current tutorial page by changing the active dot's sibling index.
 */
#include "app/TutorialLocationView.h"

#include "engine/FieldCodec.h"

void TutorialLocationView::SetPage(int pagenumber) {
  // Pages count from 0: 3 is accepted, 4 and -1 are ignored.
  if (pagenumber < 0 || pagenumber >= PageCount || !ActivePageDot) return;
  ActivePageDot->transform().SetSiblingIndex(static_cast<size_t>(pagenumber));
}

void TutorialLocationView::Reflect(engine::TypeBuilder<TutorialLocationView>& t) {
  t.Field("ActivePageDot", &TutorialLocationView::ActivePageDot).Operation("SetPage", &TutorialLocationView::SetPage);
}
