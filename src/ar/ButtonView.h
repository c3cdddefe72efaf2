#pragma once
// Base of a page's buttons: the action the button performs, its place on the page canvas and the tap it
// raises. The world-space and the screen-space buttons derive from it.

#include "data/ImageTargetActionData.h"
#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/TypeRegistry.h"
#include "ui/Button.h"
#include "ui/Image.h"

#include <glm/glm.hpp>

#include <memory>

using ActionDataPtr = std::shared_ptr<const ImageTargetBaseActionData>;

class ButtonView : public engine::Component {
 public:
  engine::Event<ActionDataPtr> TriggerTapped;
  ActionDataPtr ImageTargetActionData;
  // Fractions of the canvas size, each 0 to 1.
  glm::vec2 RelPosition{0.0f};
  engine::Ref<engine::Image> Icon;
  bool tapActionEnabled = true;
  engine::Ref<engine::Button> button;

  // Places the button on its canvas: anchored at (width x RelPosition.x, height x RelPosition.y).
  void Adjust();

  template <class T>
  static void ReflectBase(engine::TypeBuilder<T>& t) {
    t.Field("RelPosition", &T::RelPosition)
        .Field("Icon", &T::Icon)
        .Field("tapActionEnabled", &T::tapActionEnabled)
        .Field("button", &T::button)
        .Operation("Adjust", &T::Adjust);
  }
};
