#include "ui/HorizontalLayoutGroup.h"
#include "engine/FieldCodec.h"
#include "engine/SceneObject.h"

namespace engine {

void HorizontalLayoutGroup::CalculateLayoutInputHorizontal() {
  float width = paddingLeft;
  bool first = true;
  for (const auto& child : gameObject().children()) {
    if (!child->activeSelf()) continue;
    if (!first) width += spacing;
    first = false;
    if (auto* rect = child->rectTransform()) width += rect->sizeDelta.x;
  }
  preferredWidth_ = width;
}

void HorizontalLayoutGroup::SetLayoutHorizontal() {
  float x = paddingLeft;
  for (const auto& child : gameObject().children()) {
    if (!child->activeSelf()) continue;
    auto* rect = child->rectTransform();
    if (!rect) continue;
    rect->anchoredPosition.x = x + rect->sizeDelta.x * rect->pivot.x;
    x += rect->sizeDelta.x + spacing;
  }
  ++layoutPasses_;
}

void HorizontalLayoutGroup::Reflect(TypeBuilder<HorizontalLayoutGroup>& t) {
  t.Field("spacing", &HorizontalLayoutGroup::spacing).Field("paddingLeft", &HorizontalLayoutGroup::paddingLeft);
}

}  // namespace engine
