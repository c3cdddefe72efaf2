#pragma once
// A button that raises onClick when clicked (pressed and released on it) or pressed by code.

#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/TypeRegistry.h"
#include "ui/PointerHandlers.h"

namespace engine {

class Button : public Component, public IPointerClickHandler {
 public:
  void OnPointerClick(const PointerEventData&) override { Press(); }
  bool interactable = true;
  Event<> onClick;
  // A user's press; false when the button cannot be pressed now.
  bool Press();
  static void Reflect(TypeBuilder<Button>& t);
};

}  // namespace engine
