#pragma once
// The tutorial's page indicator: moves the active dot to the current page's place in the dot row.

#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/SceneObject.h"
#include "engine/TypeRegistry.h"

class TutorialLocationView : public engine::Component {
 public:
  engine::Ref<engine::SceneObject> ActivePageDot;
  static constexpr int PageCount = 4;

  void SetPage(int pagenumber);
  static void Reflect(engine::TypeBuilder<TutorialLocationView>& t);
};
