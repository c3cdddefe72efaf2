#pragma once
// A screen-space page button: a click on its UI button raises TriggerTapped (no loading guard).

#include "ar/ButtonView.h"

class PlanarButtonView : public ButtonView {
 public:
  static void Reflect(engine::TypeBuilder<PlanarButtonView>& t);

 protected:
  void Start() override;
  void OnDestroy() override;

 private:
  int clickListener_ = 0;
};
