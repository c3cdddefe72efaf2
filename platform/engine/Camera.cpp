/*
 * Finds the main camera among the loaded scenes and converts between world points and screen
 * pixels. Both conversions use the same view matrix, projection and pixel size, so a custom
 * projection affects drawing points and casting rays alike.
 */
#include "engine/Camera.h"

#include "engine/Application.h"
#include "engine/FieldCodec.h"
#include "engine/Scene.h"
#include "engine/SceneManager.h"
#include "engine/SceneObject.h"

#include <glm/gtc/matrix_transform.hpp>

namespace engine {
namespace {

// Searches depth first, parent before children. An inactive object ends the search of its whole
// subtree, so checking activeSelf on the way down from the root is enough.
Camera* FindMain(SceneObject& object) {
  if (!object.activeSelf()) return nullptr;
  if (object.tag == "MainCamera") {
    for (Camera* c : object.GetComponents<Camera>()) {
      if (c->enabled()) return c;
    }
  }
  for (const auto& child : object.children()) {
    if (Camera* c = FindMain(*child)) return c;
  }
  return nullptr;
}

}  // namespace

Camera* Camera::main() {
  for (Scene* scene : SceneManager::LoadedScenes()) {
    for (SceneObject* root : scene->GetRootGameObjects()) {
      if (Camera* c = FindMain(*root)) return c;
    }
  }
  return nullptr;
}

glm::vec2 Camera::pixelSize() const {
  // At least one pixel per side, so aspect() and ScreenPointToRay() do not divide by zero.
  return {static_cast<float>(std::max(1, Screen::width())), static_cast<float>(std::max(1, Screen::height()))};
}

float Camera::aspect() const {
  const glm::vec2 size = pixelSize();
  return size.x / size.y;
}

glm::mat4 Camera::worldToCameraMatrix() const {
  // Scale on the camera's object must not shrink the view, so only position and rotation count.
  const Transform& t = transform();
  const glm::mat4 cameraToWorld = glm::translate(glm::mat4(1.0f), t.position()) * glm::mat4_cast(t.rotation());
  return glm::inverse(cameraToWorld);
}

glm::mat4 Camera::projectionMatrix() const {
  if (customProjection_) return *customProjection_;
  return glm::perspectiveLH_NO(glm::radians(fieldOfView), aspect(), nearClipPlane, farClipPlane);
}

glm::vec3 Camera::WorldToScreenPoint(const glm::vec3& world) const {
  const glm::vec4 view = worldToCameraMatrix() * glm::vec4(world, 1.0f);
  const glm::vec4 clip = projectionMatrix() * view;
  const glm::vec2 size = pixelSize();
  // A point with w of 0 has no place on the screen; its depth is still returned.
  if (clip.w == 0.0f) return {0.0f, 0.0f, view.z};
  const glm::vec2 ndc = glm::vec2(clip) / clip.w;
  // Maps -1..1 to pixels: an ndc.x of 0.5 on a screen 800 wide gives 600.
  return {(ndc.x + 1.0f) * 0.5f * size.x, (ndc.y + 1.0f) * 0.5f * size.y, view.z};
}

Ray Camera::ScreenPointToRay(const glm::vec2& screen) const {
  const glm::vec2 size = pixelSize();
  const glm::vec2 ndc = screen / size * 2.0f - 1.0f;
  const glm::mat4 clipToWorld = glm::inverse(projectionMatrix() * worldToCameraMatrix());
  // Depths -1 and 1 are the near and far planes of the projection's clip range, so the ray starts
  // on the near plane, not at the camera's position.
  glm::vec4 nearPoint = clipToWorld * glm::vec4(ndc, -1.0f, 1.0f);
  glm::vec4 farPoint = clipToWorld * glm::vec4(ndc, 1.0f, 1.0f);
  nearPoint /= nearPoint.w;
  farPoint /= farPoint.w;
  Ray ray;
  ray.origin = glm::vec3(nearPoint);
  ray.direction = glm::normalize(glm::vec3(farPoint - nearPoint));
  return ray;
}

void Camera::Reflect(TypeBuilder<Camera>& t) {
  t.Field("fieldOfView", &Camera::fieldOfView).Field("nearClipPlane", &Camera::nearClipPlane).Field("farClipPlane", &Camera::farClipPlane);
  t.Field("depth", &Camera::depth)
      .Field("cullingMask", &Camera::cullingMask)
      .Field("clearFlags", &Camera::clearFlags)
      .Field("backgroundColor", &Camera::backgroundColor)
      .Field("targetTexture", &Camera::targetTexture)
      .Field("targetTextureSize", &Camera::targetTextureSize)
      .Field("rect", &Camera::rect);
}

}  // namespace engine
