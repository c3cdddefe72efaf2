#pragma once
// Turning the catapult by dragging: while enabled for dragging, a touch's horizontal movement in
// pixels is added to the catapult's yaw in degrees, from where it stood when the touch began.
// SetDragEnabled() / SetDragDisabled().

#include "engine/Component.h"
#include "engine/SceneObject.h"
#include "engine/TypeRegistry.h"

class KatapultRotator : public engine::Component {
 public:
  engine::Ref<engine::SceneObject> catapult;  // empty: this object
  bool dragEnabled = false;
  static void Reflect(engine::TypeBuilder<KatapultRotator>& t);
  void SetDragEnabled() { dragEnabled = true; }
  void SetDragDisabled() {
    dragEnabled = false;
    dragging_ = false;
  }

 protected:
  void Update() override;

 private:
  engine::SceneObject& Catapult() const;
  bool dragging_ = false;
  float startX_ = 0.0f;
  float startYaw_ = 0.0f;
};
