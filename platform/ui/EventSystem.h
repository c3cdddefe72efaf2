#pragma once
// The UI event system: turns the frame's pointer events into presses, releases, clicks and drags on UI
// elements. Hit testing covers screen canvases (higher sorting order first, later siblings on top) and then
// world canvases (a ray from the canvas's event camera, or the main camera, through the pointer; nearest
// first). An element is hit through its image or text when that is a raycast target, its object is active
// and no canvas group above it blocks raycasts. It runs in the frame's input step once the UI types are
// registered.

#include "engine/Object.h"
#include "ui/PointerHandlers.h"

#include <glm/glm.hpp>

#include <vector>

namespace engine {

class Canvas;
class Component;
class SceneObject;

struct RaycastResult {
  Ref<SceneObject> object;  // the element hit (the object of the image or text)
  Ref<Canvas> canvas;       // its root canvas
  float distance = 0.0f;    // along the ray for world canvases; 0 on screen canvases
  glm::vec3 worldPosition{0.0f};
};

class EventSystem {
 public:
  // Every element under the screen point, topmost first.
  static std::vector<RaycastResult> RaycastAll(glm::vec2 screen);
  // Handles the pointer events Input holds for this frame.
  static void ProcessFrame();
  // For each press of this frame, in order, whether it landed on a UI element (the 3-D gestures leave
  // those alone).
  static const std::vector<bool>& FramePressesOnUi();
  // Lays every root screen canvas over the whole screen (the renderer calls it before drawing too).
  static void FitScreenCanvases();
  // Movement in pixels after which a press becomes a drag (and is no longer a click).
  static inline float dragThreshold = 10.0f;
  // Plugs the system into the frame loop (once per process).
  static void Install();
  // Forgets a press or drag in progress (tests, engine reset).
  static void Reset();
};

}  // namespace engine
