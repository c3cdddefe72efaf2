#pragma once
// Marks the object under a page that a scenario's content is placed beneath.

#include "engine/Component.h"
#include "engine/TypeRegistry.h"

class ContentContainerView : public engine::Component {
 public:
  bool ModelLoaded = false;  // set by scene data only; nothing reads it

  static void Reflect(engine::TypeBuilder<ContentContainerView>& t);
};
