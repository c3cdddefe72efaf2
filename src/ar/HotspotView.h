#pragma once
// A hotspot marker that always faces the viewer squarely: it copies the main camera's world rotation.

#include "engine/Component.h"
#include "engine/SceneObject.h"
#include "engine/TypeRegistry.h"

class HotspotView : public engine::Component {
 public:
  engine::Ref<engine::SceneObject> Dot;
  engine::Ref<engine::SceneObject> Hand;
  engine::Ref<engine::SceneObject> targetTransform;  // the main camera's object, taken on the first frame

  void SetHotspotActive(bool active);
  static void Reflect(engine::TypeBuilder<HotspotView>& t);

 protected:
  void Start() override;
  void Update() override;
};
