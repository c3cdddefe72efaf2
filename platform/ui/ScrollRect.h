#pragma once
// A scroll view; its vertical position runs from 1 (top) to 0 (bottom).

#include "engine/Component.h"
#include "engine/TypeRegistry.h"

namespace engine {

class ScrollRect : public Component {
 public:
  // 1 is the top, 0 the bottom.
  float verticalNormalizedPosition = 1.0f;
  static void Reflect(TypeBuilder<ScrollRect>& t);
};

}  // namespace engine
