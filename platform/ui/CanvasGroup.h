#pragma once
// The opacity and interactivity of a UI subtree as a whole; animations fade it through the alpha.

#include "engine/ColorAnimatable.h"
#include "engine/Component.h"
#include "engine/TypeRegistry.h"

namespace engine {

class CanvasGroup : public Component, public ColorAnimatable {
 public:
  float alpha = 1.0f;
  bool interactable = true;
  // False lets presses pass through the subtree to what lies behind it.
  bool blocksRaycasts = true;
  glm::vec4 animatedColor() const override { return {1.0f, 1.0f, 1.0f, alpha}; }
  void SetAnimatedColor(const glm::vec4& rgba) override { alpha = rgba.a; }
  static void Reflect(TypeBuilder<CanvasGroup>& t);
  ~CanvasGroup() override;

 protected:
  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace engine
