/*
 * Lays a button out on its parent canvas: a relative position becomes an anchored one, and the
 * canvas height gives one even scale for all axes.
 */
#include "ar/ImageTargetButton.h"

#include "app/Constants.h"
#include "engine/FieldCodec.h"
#include "engine/SceneObject.h"

void ImageTargetButton::Adjust() {
  engine::RectTransform* rect = gameObject().rectTransform();
  engine::SceneObject* canvas = gameObject().parent();
  if (!rect || !canvas || !canvas->rectTransform()) return;
  const glm::vec2 size = canvas->rectTransform()->rectSize();
  // relPosition is a fraction of the canvas size: (0.5, 0.25) on a canvas of 200 by 300 gives
  // (100, 75).
  rect->anchoredPosition = {size.x * relPosition.x, size.y * relPosition.y};
  // A canvas with no height would scale the button without bound.
  if (size.y > 0.0f) transform().localScale = glm::vec3(Constants::DINA4_SCALE_FACTOR / (size.y / 10.0f));
}

void ImageTargetButton::Reflect(engine::TypeBuilder<ImageTargetButton>& t) {
  t.Field("relPosition", &ImageTargetButton::relPosition).Field("Icon", &ImageTargetButton::Icon).Operation("Adjust", &ImageTargetButton::Adjust);
}
