#pragma once
// The heads-up display's simple error dialog: title, text and one button, shown and hidden by the
// display alone; a press runs ButtonClicked.

#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/Object.h"
#include "engine/TypeRegistry.h"
#include "ui/UIWidgets.h"

#include <string>

class ErrorDialogView : public engine::Component {
 public:
  engine::Ref<engine::Text> TitleLabel;
  engine::Ref<engine::Text> TextLabel;
  engine::Ref<engine::Button> AcceptButton;
  engine::Ref<engine::Text> AcceptButtonLabel;
  engine::Event<> ButtonClicked;

  void ShowDialog(const std::string& title, const std::string& text, const std::string& buttonText);
  void HideDialog();
  void OnAcceptButtonClickedHandler();
  static void Reflect(engine::TypeBuilder<ErrorDialogView>& t);
};
