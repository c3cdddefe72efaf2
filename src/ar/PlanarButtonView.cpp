/*
 * Forwards clicks of the UI button on its own object with the action data held at that moment, and
 * lays itself out once at the start.
 */
#include "ar/PlanarButtonView.h"

#include "engine/FieldCodec.h"
#include "engine/SceneObject.h"

void PlanarButtonView::Start() {
  if (engine::Button* uiButton = gameObject().GetComponent<engine::Button>()) {
    clickListener_ = uiButton->onClick.AddListener([this] { TriggerTapped.Invoke(ImageTargetActionData); });
  }
  Adjust();
}

void PlanarButtonView::OnDestroy() {
  // The listener captures this, so it must not outlive the view.
  if (engine::Button* uiButton = gameObject().GetComponent<engine::Button>(); uiButton && clickListener_) {
    uiButton->onClick.RemoveListener(clickListener_);
  }
}

void PlanarButtonView::Reflect(engine::TypeBuilder<PlanarButtonView>& t) { ReflectBase(t); }
