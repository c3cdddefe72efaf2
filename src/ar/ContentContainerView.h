#pragma once
// Marks the object under a page that receives a scenario's content: the content becomes its first child.

#include "engine/Component.h"
#include "engine/TypeRegistry.h"

class ContentContainerView : public engine::Component {
 public:
  bool ModelLoaded = false;  // kept for scene data; nothing reads it
  static void Reflect(engine::TypeBuilder<ContentContainerView>& t);
};
