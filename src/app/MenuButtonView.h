#pragma once
// The menu button, whose icon the UI flow swaps between its normal, main-menu and check looks.

#include "engine/Assets.h"
#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/TypeRegistry.h"
#include "ui/UIWidgets.h"

#include <memory>

class MenuButtonView : public engine::Component {
 public:
  engine::Ref<engine::Image> ButtonImage;
  std::shared_ptr<engine::Sprite> NormalSprite;
  std::shared_ptr<engine::Sprite> MainMenuSprite;
  std::shared_ptr<engine::Sprite> CheckSprite;

  void SetNormalSprite();
  void SetMainMenuSprite();
  void SetCheckSprite();
  static void Reflect(engine::TypeBuilder<MenuButtonView>& t);
};
