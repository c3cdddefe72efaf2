#pragma once
// Lays its children out left to right by their widths: when asked, and at the end of each frame in which
// its active children, their order or their widths changed since the last layout.

#include "engine/Component.h"
#include "engine/TypeRegistry.h"

#include <vector>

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

 protected:
  void LateUpdate() override;

 private:
  struct ChildSlot {
    const void* child;
    float width;
    bool operator==(const ChildSlot&) const = default;
  };
  std::vector<ChildSlot> Arrangement() const;
  std::vector<ChildSlot> laidOut_;
  float preferredWidth_ = 0.0f;
  int layoutPasses_ = 0;
};

}  // namespace engine
