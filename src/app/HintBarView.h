#pragma once
// The hint bar, which lays its children out again at the end of the frame it is shown in.

#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/Routine.h"
#include "engine/TypeRegistry.h"
#include "ui/UIWidgets.h"

class HintBarView : public engine::Component {
 public:
  engine::HorizontalLayoutGroup* layoutGroup() const { return layoutGroup_.Get(); }
  static void Reflect(engine::TypeBuilder<HintBarView>& t);

 protected:
  void Awake() override;
  void OnEnable() override;

 private:
  engine::Routine Relayout();
  engine::Ref<engine::HorizontalLayoutGroup> layoutGroup_;
};
