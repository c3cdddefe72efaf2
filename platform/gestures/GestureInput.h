#pragma once
// Feeds the gesture recognisers from the frame's pointer events (the window's mouse, scripted taps and
// drags, tests), in the frame's input step. A touch that comes down where the UI event system has an
// element (a screen or world canvas) belongs to the UI and reaches no recogniser. Otherwise a ray from
// the main camera through the pointer picks the nearest collider (trigger volumes without recognisers
// are looked through); the touch goes to the recognisers of the first object, from the collider's
// upward, that has any. Among the recognisers of that object a pan that begins fails a tap still waiting.
//
// The touch slop is 2 % of the screen's shorter side, at least 10 pixels: 21 px on a 1080-px-wide phone
// (about 1.3 mm, what phone toolkits use), 14 px in a 1280 x 720 window. A tap must lift within 0.75 s.

#include "physics/Contacts.h"

#include <glm/glm.hpp>

namespace engine {
class SceneObject;
}

namespace gestures {

class GestureInput {
 public:
  static inline float slopScreenFraction = 0.02f;
  static inline float minimumSlopPixels = 10.0f;
  static float TouchSlop();

  // The object whose recognisers a touch at the screen point would reach, or null (no camera, nothing hit).
  static engine::SceneObject* HitTest(glm::vec2 screen, physics::RaycastHit* hit = nullptr);
  // Whether the UI took the touch held now (or the last one).
  static bool touchTakenByUi();

  static void ProcessFrame();
  // Plugs the recognisers into the frame's input step, after the UI event system (once per process).
  static void Install();
  // Forgets a touch in progress (tests, engine reset).
  static void Reset();
};

}  // namespace gestures
