#pragma once
// Keeps an object at a fixed distance in front of the main camera, turned as the camera is.

#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/SceneObject.h"
#include "engine/TypeRegistry.h"

class PositionInFrontOfCamera : public engine::Component {
 public:
  engine::Ref<engine::SceneObject> Target;
  bool EveryFrame = true;
  float Distance = 0.5f;
  static void Reflect(engine::TypeBuilder<PositionInFrontOfCamera>& t);

 protected:
  void Update() override;
};
