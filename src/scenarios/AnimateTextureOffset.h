#pragma once
// Scrolls its renderer's texture offset by `speed` (texture widths per second, per axis).

#include "engine/Component.h"
#include "engine/Renderer.h"
#include "engine/TypeRegistry.h"

#include <glm/glm.hpp>

class AnimateTextureOffset : public engine::Component {
 public:
  engine::Ref<engine::Renderer> targetRenderer;  // empty: the renderer on this object
  glm::vec2 speed{0.1f, 0.0f};
  static void Reflect(engine::TypeBuilder<AnimateTextureOffset>& t);

 protected:
  void Update() override;
};
