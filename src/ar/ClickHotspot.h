#pragma once
// A preview tool for three button templates: a click (the primary pointer going down) casts a ray from
// mainCam through the pointer, up to rayCastDepth; when it hits a collider whose object is named like
// one of the pins, that pin's animator gets "activate_primary" and the other two "activate_secondary".
// Escape quits; space flips _loadStateDebug into the arPin animator's "isLoading". Without mainCam it
// casts from the main camera of the moment.

#include "engine/Camera.h"
#include "engine/Component.h"
#include "engine/SceneObject.h"
#include "engine/TypeRegistry.h"

class ClickHotspot : public engine::Component {
 public:
  engine::Ref<engine::Camera> mainCam;
  engine::Ref<engine::SceneObject> gamePin;
  engine::Ref<engine::SceneObject> arPin;
  engine::Ref<engine::SceneObject> moviePin;
  float rayCastDepth = 50.0f;
  bool _loadStateDebug = false;

  static void Reflect(engine::TypeBuilder<ClickHotspot>& t);

 protected:
  void Update() override;

 private:
  void Click(glm::vec2 screen);
};
