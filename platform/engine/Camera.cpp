#include "engine/Camera.h"

#include "engine/FieldCodec.h"
#include "engine/Scene.h"
#include "engine/SceneManager.h"
#include "engine/SceneObject.h"

namespace engine {
namespace {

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

void Camera::Reflect(TypeBuilder<Camera>& t) {
  t.Field("fieldOfView", &Camera::fieldOfView).Field("nearClipPlane", &Camera::nearClipPlane).Field("farClipPlane", &Camera::farClipPlane);
  t.Field("depth", &Camera::depth)
      .Field("cullingMask", &Camera::cullingMask)
      .Field("clearFlags", &Camera::clearFlags)
      .Field("backgroundColor", &Camera::backgroundColor)
      .Field("targetTexture", &Camera::targetTexture)
      .Field("rect", &Camera::rect);
}

}  // namespace engine
