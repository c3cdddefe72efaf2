#pragma once
// A button that raises onClick when pressed.

#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/TypeRegistry.h"

namespace engine {

class Button : public Component {
 public:
  bool interactable = true;
  Event<> onClick;
  // A user's press; false when the button cannot be pressed now.
  bool Press();
  static void Reflect(TypeBuilder<Button>& t);
};

}  // namespace engine
