#pragma once
// DetatchTo() moves the cap to the scene's root, keeping where it is in the world; TriggerAnim()
// triggers CapAnimTrigger on the cap's state machine.

#include "animation/Animator.h"
#include "engine/Component.h"
#include "engine/SceneObject.h"
#include "engine/TypeRegistry.h"

#include <string>

class DetachToScene : public engine::Component {
 public:
  engine::Ref<engine::SceneObject> cap;
  std::string CapAnimTrigger;
  static void Reflect(engine::TypeBuilder<DetachToScene>& t);
  void DetatchTo();
  void TriggerAnim();
};
