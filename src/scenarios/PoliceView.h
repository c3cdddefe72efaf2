#pragma once
// The newspaper pages of the prisoner search: ShowBreakOut() and ShowFound() show one page and hide
// both InvokeHideTime seconds later; Show(false) hides the view and both pages at once.

#include "engine/Component.h"
#include "engine/SceneObject.h"
#include "engine/TypeRegistry.h"

class PoliceView : public engine::Component {
 public:
  engine::Ref<engine::SceneObject> BreakOut;
  engine::Ref<engine::SceneObject> Found;
  float InvokeHideTime = 4.0f;
  static void Reflect(engine::TypeBuilder<PoliceView>& t);

  void Show(bool show);
  void ShowBreakOut();
  void ShowFound();
  void HideNewspapers();
};
