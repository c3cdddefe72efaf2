#pragma once
// Cancels the scale of its object's parent once, on its first frame, so the object keeps its authored
// size whatever the page object it sits on is scaled to.

#include "engine/Component.h"
#include "engine/TypeRegistry.h"

class ImageTargetModelFitter : public engine::Component {
 public:
  void Adjust();
  static void Reflect(engine::TypeBuilder<ImageTargetModelFitter>& t);

 protected:
  void Start() override { Adjust(); }
};
