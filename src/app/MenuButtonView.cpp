/*
 * Swaps the button's icon by assigning one of three sprites; the view keeps no record of which is
 * shown. The setters are also registered as operations beside the fields, under their own names.
 */
#include "app/MenuButtonView.h"

#include "engine/FieldCodec.h"

void MenuButtonView::SetNormalSprite() {
  // An unset NormalSprite is assigned too, as a null pointer.
  if (ButtonImage) ButtonImage->sprite = NormalSprite;
}

void MenuButtonView::SetMainMenuSprite() {
  if (ButtonImage) ButtonImage->sprite = MainMenuSprite;
}

void MenuButtonView::SetCheckSprite() {
  if (ButtonImage) ButtonImage->sprite = CheckSprite;
}

void MenuButtonView::Reflect(engine::TypeBuilder<MenuButtonView>& t) {
  t.Field("ButtonImage", &MenuButtonView::ButtonImage)
      .Field("NormalSprite", &MenuButtonView::NormalSprite)
      .Field("MainMenuSprite", &MenuButtonView::MainMenuSprite)
      .Field("CheckSprite", &MenuButtonView::CheckSprite)
      .Operation("SetNormalSprite", &MenuButtonView::SetNormalSprite)
      .Operation("SetMainMenuSprite", &MenuButtonView::SetMainMenuSprite)
      .Operation("SetCheckSprite", &MenuButtonView::SetCheckSprite);
}
