/*
 * Makes the UI components known to the type registry by name and installs the event system, in one
 * call.
 */
#include "ui/UiTypes.h"

#include "engine/TypeRegistry.h"
#include "ui/Button.h"
#include "ui/Canvas.h"
#include "ui/CanvasGroup.h"
#include "ui/EventSystem.h"
#include "ui/HorizontalLayoutGroup.h"
#include "ui/Image.h"
#include "ui/ScrollRect.h"
#include "ui/Slider.h"
#include "ui/Text.h"
#include "ui/Toggle.h"
#include "ui/ToggleGroup.h"

namespace engine {

// The strings are the names the types are registered under, given separately from the class names,
// so renaming a class here need not change its registered name. A new component type needs its own
// line.
void RegisterUiTypes() {
  EventSystem::Install();
  TypeRegistry::Register<Canvas>("Canvas");
  TypeRegistry::Register<Text>("Text");
  TypeRegistry::Register<Image>("Image");
  TypeRegistry::Register<Button>("Button");
  TypeRegistry::Register<ToggleGroup>("ToggleGroup");
  TypeRegistry::Register<Toggle>("Toggle");
  TypeRegistry::Register<ScrollRect>("ScrollRect");
  TypeRegistry::Register<Slider>("Slider");
  TypeRegistry::Register<CanvasGroup>("CanvasGroup");
  TypeRegistry::Register<HorizontalLayoutGroup>("HorizontalLayoutGroup");
}

}  // namespace engine
