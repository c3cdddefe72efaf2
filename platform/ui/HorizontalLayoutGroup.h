#pragma once
// Lays its children out left to right by their widths.

#include "engine/Component.h"
#include "engine/TypeRegistry.h"

namespace engine {

class HorizontalLayoutGroup : public Component {
 public:
  float spacing = 0.0f;
  float paddingLeft = 0.0f;
  void CalculateLayoutInputHorizontal();
  void SetLayoutHorizontal();
  // How many times the layout was computed; the hint bar's relayout is observable through it.
  int layoutPasses() const { return layoutPasses_; }
  float preferredWidth() const { return preferredWidth_; }
  static void Reflect(TypeBuilder<HorizontalLayoutGroup>& t);

 private:
  float preferredWidth_ = 0.0f;
  int layoutPasses_ = 0;
};

}  // namespace engine
