#pragma once
// A UI canvas: the root of a screen or world-space user interface.

#include "engine/Camera.h"
#include "engine/Component.h"
#include "engine/TypeRegistry.h"

#include <glm/glm.hpp>

namespace engine {

enum class RenderMode { ScreenSpaceOverlay = 0, ScreenSpaceCamera = 1, WorldSpace = 2 };
// How a screen canvas with a reference resolution meets a screen of another shape: by matchWidthOrHeight,
// or expanded: scaled by the smaller of the two ratios, so the whole reference area stays on screen
// (a portrait layout in a landscape window) and the canvas grows along the other axis.
enum class ScreenMatchMode { MatchWidthOrHeight = 0, Expand = 1 };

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
  ScreenMatchMode screenMatchMode = ScreenMatchMode::MatchWidthOrHeight;
  float ScaleFor(glm::vec2 screen) const;
  static void Reflect(TypeBuilder<Canvas>& t);
  ~Canvas() override;

 protected:
  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace engine
