#include "ar/ImageTargetModelFitter.h"

#include "engine/FieldCodec.h"
#include "engine/SceneObject.h"

void ImageTargetModelFitter::Adjust() {
  engine::SceneObject* parent = gameObject().parent();
  if (!parent) return;
  const glm::vec3 p = parent->transform().localScale;
  glm::vec3& s = transform().localScale;
  // A zero parent axis would give an infinite scale; that axis is left as authored.
  for (int i = 0; i < 3; ++i) {
    if (p[i] != 0.0f) s[i] /= p[i];
  }
}

void ImageTargetModelFitter::Reflect(engine::TypeBuilder<ImageTargetModelFitter>& t) {
  t.Operation("Adjust", &ImageTargetModelFitter::Adjust);
}
