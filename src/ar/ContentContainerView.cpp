/*
 * Exposes ModelLoaded to the type registry under its own name.
 */
#include "ar/ContentContainerView.h"

#include "engine/FieldCodec.h"

void ContentContainerView::Reflect(engine::TypeBuilder<ContentContainerView>& t) {
  t.Field("ModelLoaded", &ContentContainerView::ModelLoaded);
}
