#pragma once
// A UI canvas: the root of a screen or world-space user interface.

#include "engine/Camera.h"
#include "engine/Component.h"
#include "engine/TypeRegistry.h"

namespace engine {

enum class RenderMode { ScreenSpaceOverlay = 0, ScreenSpaceCamera = 1, WorldSpace = 2 };

class Canvas : public Component {
 public:
  RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
  int sortingOrder = 0;
  // The camera whose rays hit a world canvas; the main camera when unset.
  Ref<Camera> worldCamera;
  static void Reflect(TypeBuilder<Canvas>& t);
  ~Canvas() override;

 protected:
  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace engine
