#pragma once
// A camera. The main camera is the first enabled camera on an active object tagged "MainCamera".

#include "engine/Component.h"
#include "engine/TypeRegistry.h"

#include <glm/glm.hpp>
#include <string>

namespace engine {

class Camera : public Component {
 public:
  float fieldOfView = 60.0f;  // vertical, degrees
  float nearClipPlane = 0.01f;
  float farClipPlane = 1000.0f;

  // What the renderer needs: cameras draw in rising depth; each draws the layers set in its culling
  // mask; clear flags say what is cleared first; a target texture name sends the picture there.
  enum class ClearFlags { Skybox = 0, SolidColor = 1, DepthOnly = 2, Nothing = 3 };
  float depth = 0.0f;
  int cullingMask = -1;
  ClearFlags clearFlags = ClearFlags::Skybox;
  glm::vec4 backgroundColor{0.19f, 0.3f, 0.47f, 1.0f};
  std::string targetTexture;  // empty: the screen
  glm::vec4 rect{0.0f, 0.0f, 1.0f, 1.0f};  // viewport as fractions of the screen: x, y, width, height

  static Camera* main();
  static void Reflect(TypeBuilder<Camera>& t);
};

}  // namespace engine
