#pragma once
// Marks the plane that shows the device camera's image: its camera draws the current camera frame
// behind everything, filling the view as a phone's camera view does (cropped, never stretched),
// tinted by the colour of the Renderer on the same object. The renderer does the drawing.

#include "engine/Component.h"
#include "engine/TypeRegistry.h"

namespace engine {

class CameraBackground : public Component {
 public:
  static void Reflect(TypeBuilder<CameraBackground>& t);
};

}  // namespace engine
