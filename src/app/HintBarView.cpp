/*
 * Finds the layout group once in Awake; each enabling starts a routine that recalculates and
 * applies the horizontal layout.
 */
#include "app/HintBarView.h"

#include "engine/FieldCodec.h"
#include "engine/SceneObject.h"

void HintBarView::Awake() {
  layoutGroup_ = engine::Ref<engine::HorizontalLayoutGroup>(gameObject().GetComponent<engine::HorizontalLayoutGroup>());
}

void HintBarView::OnEnable() { StartRoutine(Relayout()); }

engine::Routine HintBarView::Relayout() {
  co_await engine::WaitForEndOfFrame{};
  // The group may be absent, or gone by the time the wait ends.
  if (layoutGroup_) {
    layoutGroup_->CalculateLayoutInputHorizontal();
    layoutGroup_->SetLayoutHorizontal();
  }
}

void HintBarView::Reflect(engine::TypeBuilder<HintBarView>&) {}
