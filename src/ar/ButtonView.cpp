/*
 * Turns a button's relative position into an anchored position on its parent's rect; without both
 * rects nothing moves.
 */
#include "ar/ButtonView.h"

#include "engine/SceneObject.h"

void ButtonView::Adjust() {
  engine::RectTransform* rect = gameObject().rectTransform();
  engine::SceneObject* canvas = gameObject().parent();
  if (!rect || !canvas || !canvas->rectTransform()) return;
  const glm::vec2 size = canvas->rectTransform()->rectSize();
  // A canvas of 200 x 100 with RelPosition (0.5, 0.25) gives (100, 25).
  rect->anchoredPosition = {size.x * RelPosition.x, size.y * RelPosition.y};
}
