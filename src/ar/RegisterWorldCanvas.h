#pragma once
// Makes the main camera the event camera of its object's world canvas, so presses on world buttons are hit
// along rays from the AR camera; again after every scene load, which may bring a new main camera.

#include "engine/Component.h"
#include "engine/TypeRegistry.h"
#include "ui/Canvas.h"

class RegisterWorldCanvas : public engine::Component {
 public:
  engine::Ref<engine::Canvas> worldCanvas;
  static void Reflect(engine::TypeBuilder<RegisterWorldCanvas>& t);

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  void SetCanvasCamera();
  int sceneListener_ = 0;
};
