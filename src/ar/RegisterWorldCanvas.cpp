/*
 * Awake finds the canvas, and SetCanvasCamera then gives it the current main camera, on enabling
 * and on each scene load until disabling. Without a canvas it only logs.
 */
#include "ar/RegisterWorldCanvas.h"

#include "engine/Camera.h"
#include "engine/FieldCodec.h"
#include "engine/Log.h"
#include "engine/SceneManager.h"
#include "engine/SceneObject.h"

void RegisterWorldCanvas::Awake() { worldCanvas = gameObject().GetComponent<engine::Canvas>(); }

void RegisterWorldCanvas::OnEnable() {
  SetCanvasCamera();
  // The listener goes through a Ref instead of this, so a call that comes after the component is
  // gone does nothing.
  const engine::Ref<RegisterWorldCanvas> self(this);
  sceneListener_ = engine::SceneManager::AddSceneLoadedListener([self](engine::Scene&) {
    if (RegisterWorldCanvas* me = self.Get()) me->SetCanvasCamera();
  });
}

void RegisterWorldCanvas::OnDisable() {
  engine::SceneManager::RemoveSceneLoadedListener(sceneListener_);
  sceneListener_ = 0;
}

void RegisterWorldCanvas::SetCanvasCamera() {
  engine::Log::Info("SetCanvasCamera");
  if (engine::Canvas* canvas = worldCanvas.Get()) canvas->worldCamera = engine::Camera::main();
}

void RegisterWorldCanvas::Reflect(engine::TypeBuilder<RegisterWorldCanvas>& t) {
  t.Field("worldCanvas", &RegisterWorldCanvas::worldCanvas);
}
