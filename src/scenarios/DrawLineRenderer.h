#pragma once
// A line through its anchor points: every frame after animation, the line renderer's points become
// the anchors' world positions.

#include "engine/Component.h"
#include "engine/SceneObject.h"
#include "engine/TypeRegistry.h"
#include "render/LineRenderer.h"

#include <vector>

class DrawLineRenderer : public engine::Component {
 public:
  engine::Ref<render::LineRenderer> line;  // empty: the line renderer on this object
  std::vector<engine::Ref<engine::SceneObject>> anchors;
  static void Reflect(engine::TypeBuilder<DrawLineRenderer>& t);

 protected:
  void LateUpdate() override;
};
