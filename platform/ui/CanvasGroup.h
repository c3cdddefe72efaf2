#pragma once
// The opacity and interactivity of a UI subtree as a whole.

#include "engine/Component.h"
#include "engine/TypeRegistry.h"

namespace engine {

class CanvasGroup : public Component {
 public:
  float alpha = 1.0f;
  bool interactable = true;
  static void Reflect(TypeBuilder<CanvasGroup>& t);
};

}  // namespace engine
