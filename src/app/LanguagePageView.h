#pragma once
// The language page: one toggle per language, named after it. Opening the page sets the toggles
// from the current language; turning one on makes that language current and plays the menu sound.

#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/TypeRegistry.h"
#include "ui/UIWidgets.h"

#include <vector>

class LanguagePageView : public engine::Component {
 public:
  engine::Ref<engine::ToggleGroup> ToggleGroup;
  std::vector<engine::Ref<engine::Toggle>> LanguageList;

  void OnToggleValueChanged(bool on);
  static void Reflect(engine::TypeBuilder<LanguagePageView>& t);

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
};
