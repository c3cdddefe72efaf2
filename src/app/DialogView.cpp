/*
 * Registers the dialog's five widget references under their names; the dialog adds no behaviour of
 * its own.
 */
#include "app/DialogView.h"

#include "engine/FieldCodec.h"

void DialogView::Reflect(engine::TypeBuilder<DialogView>& t) {
  t.Field("Title", &DialogView::Title)
      .Field("SubHeadline", &DialogView::SubHeadline)
      .Field("Text", &DialogView::Text)
      .Field("Button", &DialogView::Button)
      .Field("Buttontext", &DialogView::Buttontext);
}
