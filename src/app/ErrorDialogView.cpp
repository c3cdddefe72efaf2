/*
 * Fills and shows the dialog and passes a press on through ButtonClicked. The press does not close
 * the dialog: the listener has to call HideDialog.
 */
#include "app/ErrorDialogView.h"

#include "engine/FieldCodec.h"
#include "engine/SceneObject.h"

void ErrorDialogView::ShowDialog(const std::string& title, const std::string& text, const std::string& buttonText) {
  if (TitleLabel) TitleLabel->text = title;
  if (TextLabel) TextLabel->text = text;
  if (auto* button = AcceptButton.Get()) {
    // ShowDialog can run many times, so the listener is added only if missing; otherwise one press
    // would raise ButtonClicked more than once.
    if (!button->onClick.HasListener(this, "OnAcceptButtonClickedHandler")) {
      engine::Ref<ErrorDialogView> self(this);
      button->onClick.AddListener(this, "OnAcceptButtonClickedHandler", [self] {
        // Tested because the button may outlive the dialog component.
        if (self) self->OnAcceptButtonClickedHandler();
      });
    }
    button->gameObject().SetActive(true);
  }
  // An empty caption falls back to OK.
  if (AcceptButtonLabel) AcceptButtonLabel->text = buttonText.empty() ? "OK" : buttonText;
  gameObject().SetActive(true);
}

void ErrorDialogView::HideDialog() {
  if (TitleLabel) TitleLabel->text.clear();
  if (TextLabel) TextLabel->text.clear();
  if (AcceptButton) AcceptButton->gameObject().SetActive(false);
  if (AcceptButtonLabel) AcceptButtonLabel->text.clear();
  gameObject().SetActive(false);
}

void ErrorDialogView::OnAcceptButtonClickedHandler() { ButtonClicked.Invoke(); }

void ErrorDialogView::Reflect(engine::TypeBuilder<ErrorDialogView>& t) {
  t.Field("TitleLabel", &ErrorDialogView::TitleLabel)
      .Field("TextLabel", &ErrorDialogView::TextLabel)
      .Field("AcceptButton", &ErrorDialogView::AcceptButton)
      .Field("AcceptButtonLabel", &ErrorDialogView::AcceptButtonLabel);
}
