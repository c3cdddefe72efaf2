#pragma once
// A loading panel laid over a page in the camera view: a progress bar and a spinning arrow, placed
// and scaled relative to its parent's rectangle.

#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/SceneObject.h"
#include "engine/TypeRegistry.h"

#include <glm/glm.hpp>

class ContentLoaderView : public engine::Component {
 public:
  engine::Ref<engine::SceneObject> ProgressBar;
  engine::Ref<engine::SceneObject> ArrowIndicator;
  glm::vec2 relPosition{0.0f};
  bool loading = false;

  void Adjust();
  void SetLoadingProgress(float progress);
  static void Reflect(engine::TypeBuilder<ContentLoaderView>& t);

 protected:
  void Start() override { Adjust(); }
  void Update() override;
};
