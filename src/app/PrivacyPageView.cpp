/*
 * Puts the page's scroll view back to its top, normalized position 1, on enabling.
 */
#include "app/PrivacyPageView.h"

#include "engine/FieldCodec.h"

void PrivacyPageView::OnEnable() {
  if (ScrollRect) ScrollRect->verticalNormalizedPosition = 1.0f;
}

void PrivacyPageView::Reflect(engine::TypeBuilder<PrivacyPageView>& t) { t.Field("ScrollRect", &PrivacyPageView::ScrollRect); }
