/*
 * Places the active children side by side, from paddingLeft rightwards, by their widths.
 * SetLayoutHorizontal writes the positions and then stores the result of Arrangement as a
 * snapshot. LateUpdate compares a fresh Arrangement with that snapshot and recomputes on a
 * difference, so an unchanged row costs a comparison and no layout pass.
 */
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
    // The anchored position is that of the pivot, hence the width times pivot. With paddingLeft
    // 10, spacing 5, widths 100 and 50 and pivots 0.5, the children land at 60 and 140.
    rect->anchoredPosition.x = x + rect->sizeDelta.x * rect->pivot.x;
    x += rect->sizeDelta.x + spacing;
  }
  laidOut_ = Arrangement();
  ++layoutPasses_;
}

std::vector<HorizontalLayoutGroup::ChildSlot> HorizontalLayoutGroup::Arrangement() const {
  std::vector<ChildSlot> slots;
  for (const auto& child : gameObject().children()) {
    if (!child->activeSelf()) continue;
    const auto* rect = child->rectTransform();
    slots.push_back({child.get(), rect ? rect->sizeDelta.x : 0.0f});
  }
  return slots;
}

// A child moved among its siblings (the tutorial's page marker), shown, hidden or resized.
void HorizontalLayoutGroup::LateUpdate() {
  if (Arrangement() == laidOut_) return;
  CalculateLayoutInputHorizontal();
  SetLayoutHorizontal();
}

void HorizontalLayoutGroup::Reflect(TypeBuilder<HorizontalLayoutGroup>& t) {
  t.Field("spacing", &HorizontalLayoutGroup::spacing).Field("paddingLeft", &HorizontalLayoutGroup::paddingLeft);
}

}  // namespace engine
