#pragma once
// A camera. The main camera is the first enabled camera on an active object tagged "MainCamera".

#include "engine/Component.h"
#include "engine/TypeRegistry.h"

namespace engine {

class Camera : public Component {
 public:
  float fieldOfView = 60.0f;  // vertical, degrees
  float nearClipPlane = 0.01f;
  float farClipPlane = 1000.0f;

  static Camera* main();
  static void Reflect(TypeBuilder<Camera>& t);
};

}  // namespace engine
