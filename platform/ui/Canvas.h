#pragma once
// A UI canvas: the root of a screen or world-space user interface.

#include "engine/Camera.h"
#include "engine/Component.h"
#include "engine/TypeRegistry.h"

#include <glm/glm.hpp>

namespace engine {

enum class RenderMode { ScreenSpaceOverlay = 0, ScreenSpaceCamera = 1, WorldSpace = 2 };

class Canvas : public Component {
 public:
  RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
  int sortingOrder = 0;
  // The camera whose rays hit a world canvas; the main camera when unset.
  Ref<Camera> worldCamera;
  // A screen canvas laid out for this resolution (pixels) is scaled to fit the screen as a phone's
  // canvas scaler does: by the width's ratio (0), the height's (1) or a blend of the two in log space.
  // (0, 0): laid out in the screen's own pixels.
  glm::vec2 referenceResolution{0.0f};
  float matchWidthOrHeight = 0.0f;
  float ScaleFor(glm::vec2 screen) const;
  static void Reflect(TypeBuilder<Canvas>& t);
};

}  // namespace engine
