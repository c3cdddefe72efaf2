#pragma once
// A camera. The main camera is the first enabled camera on an active object tagged "MainCamera".
// It projects with a perspective of its vertical field of view and the screen's aspect, unless a custom
// projection is set (the AR camera takes the camera source's intrinsics that way, so what it draws lines up
// with the camera image). Screen points are pixels, origin bottom-left, y up; depth is along the view axis.

#include "engine/Component.h"
#include "engine/TypeRegistry.h"

#include <glm/glm.hpp>
#include <optional>
#include <string>

namespace engine {

struct Ray {
  glm::vec3 origin{0.0f};
  glm::vec3 direction{0.0f, 0.0f, 1.0f};  // unit length
};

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
  glm::vec2 targetTextureSize{1024.0f, 1024.0f};  // pixels of the target texture, each side 1 to 8192
  glm::vec4 rect{0.0f, 0.0f, 1.0f, 1.0f};  // viewport as fractions of the screen: x, y, width, height

  static Camera* main();
  static void Reflect(TypeBuilder<Camera>& t);

  // Width over height of what the camera draws into: the screen.
  float aspect() const;
  glm::vec2 pixelSize() const;

  // Camera space is left-handed like the world: x right, y up, z along the view direction.
  glm::mat4 worldToCameraMatrix() const;
  // Maps camera space to clip space (x, y, z in -1..1 after the divide; w = depth).
  glm::mat4 projectionMatrix() const;
  void SetCustomProjection(const glm::mat4& projection) { customProjection_ = projection; }
  void ResetProjectionMatrix() { customProjection_.reset(); }
  bool hasCustomProjection() const { return customProjection_.has_value(); }

  // z of the result is the depth in front of the camera (negative behind it).
  glm::vec3 WorldToScreenPoint(const glm::vec3& world) const;
  Ray ScreenPointToRay(const glm::vec2& screen) const;

 private:
  std::optional<glm::mat4> customProjection_;
};

}  // namespace engine
