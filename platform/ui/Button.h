#pragma once
// A button that raises onClick when clicked (pressed and released on it) or pressed by code. While a
// finger is down on it, it is drawn tinted by pressedColor; when it cannot be pressed, by disabledColor.
// Taking presses, it also keeps them from reaching the views it sits in.

#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/TypeRegistry.h"
#include "ui/PointerHandlers.h"

#include <glm/glm.hpp>

namespace engine {

class Button : public Component, public IPointerClickHandler, public IPointerDownHandler, public IPointerUpHandler {
 public:
  void OnPointerClick(const PointerEventData&) override { Press(); }
  void OnPointerDown(const PointerEventData&) override { held_ = interactable; }
  void OnPointerUp(const PointerEventData&) override { held_ = false; }
  bool interactable = true;
  glm::vec4 normalColor{1.0f};
  glm::vec4 pressedColor{0.78f, 0.78f, 0.78f, 1.0f};
  glm::vec4 disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
  Event<> onClick;
  // A user's press; false when the button cannot be pressed now.
  bool Press();
  // A finger is down on the button.
  bool isPressed() const { return held_ && interactable; }
  // What the button's image is multiplied by now.
  glm::vec4 tint() const { return !interactable ? disabledColor : isPressed() ? pressedColor : normalColor; }
  static void Reflect(TypeBuilder<Button>& t);

 protected:
  void OnDisable() override { held_ = false; }

 private:
  bool held_ = false;
};

}  // namespace engine
