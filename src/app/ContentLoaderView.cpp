/*
 * Sizes and places the panel from its parent's rectangle, turns the arrow each frame while loading
 * is set, and stretches the bar along x to show progress. Missing references are skipped.
 */
#include "app/Constants.h"

#include "app/ContentLoaderView.h"
#include "engine/FieldCodec.h"
#include "engine/SceneObject.h"
#include "engine/Time.h"

void ContentLoaderView::Adjust() {
  auto* rect = gameObject().rectTransform();
  engine::SceneObject* parent = gameObject().parent();
  const engine::RectTransform* parentRect = parent ? parent->rectTransform() : nullptr;
  if (!rect || !parentRect) return;
  const glm::vec2 size = parentRect->rectSize();
  rect->anchoredPosition = {size.x * relPosition.x, size.y * relPosition.y};
  if (size.y > 0.0f) {
    // The scale falls as the parent's height grows: a height of 254.13469 gives 1, twice that
    // gives 0.5. The check above keeps a zero height out of the division.
    const float scale = Constants::DINA4_SCALE_FACTOR / (size.y / 10.0f);
    rect->localScale = glm::vec3(scale);
  }
}

void ContentLoaderView::Update() {
  if (loading && ArrowIndicator) ArrowIndicator->transform().Rotate({0.0f, 0.0f, -90.0f * engine::Time::deltaTime()});
}

void ContentLoaderView::SetLoadingProgress(float progress) {
  if (ProgressBar) ProgressBar->transform().localScale = glm::vec3(progress, 1.0f, 1.0f);
}

void ContentLoaderView::Reflect(engine::TypeBuilder<ContentLoaderView>& t) {
  t.Field("ProgressBar", &ContentLoaderView::ProgressBar)
      .Field("ArrowIndicator", &ContentLoaderView::ArrowIndicator)
      .Field("relPosition", &ContentLoaderView::relPosition)
      .Field("loading", &ContentLoaderView::loading);
}
