#pragma once
// The app's one modal dialog: title, sub-headline, text, and one button with its caption.

#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/TypeRegistry.h"
#include "ui/UIWidgets.h"

class DialogView : public engine::Component {
 public:
  engine::Ref<engine::Text> Title;
  engine::Ref<engine::Text> SubHeadline;
  engine::Ref<engine::Text> Text;
  engine::Ref<engine::Button> Button;
  engine::Ref<engine::Text> Buttontext;
  static void Reflect(engine::TypeBuilder<DialogView>& t);
};
