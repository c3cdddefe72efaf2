#pragma once
// The UI framework's progress indicator: a value from 0 to 1 that fills a bar (the x scale of an
// object) and may show itself as a percentage label.

#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/SceneObject.h"
#include "engine/TypeRegistry.h"
#include "ui/UIWidgets.h"

namespace uiflow {

class Progressor : public engine::Component {
 public:
  engine::Ref<engine::SceneObject> fill;  // scaled horizontally by the value
  engine::Ref<engine::Text> label;        // optional

  float value() const { return value_; }
  void SetValue(float value);
  static void Reflect(engine::TypeBuilder<Progressor>& t);

 private:
  float value_ = 0.0f;
};

}  // namespace uiflow
