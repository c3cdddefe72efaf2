#pragma once
// The privacy page, which opens at its top each time it is shown.

#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/TypeRegistry.h"
#include "ui/UIWidgets.h"

class PrivacyPageView : public engine::Component {
 public:
  engine::Ref<engine::ScrollRect> ScrollRect;
  static void Reflect(engine::TypeBuilder<PrivacyPageView>& t);

 protected:
  void OnEnable() override;
};
