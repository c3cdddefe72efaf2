/*
 * Installs the gesture input and registers the recogniser base and its four concrete gestures with
 * the type registry, each under a string equal to its class name.
 */
#include "gestures/GestureTypes.h"

#include "engine/TypeRegistry.h"
#include "gestures/GestureInput.h"
#include "gestures/PanGesture.h"
#include "gestures/PressGesture.h"
#include "gestures/ReleaseGesture.h"
#include "gestures/TapGesture.h"

namespace gestures {

void RegisterGestureTypes() {
  GestureInput::Install();
  engine::TypeRegistry::Register<GestureRecognizer>("GestureRecognizer");
  engine::TypeRegistry::Register<TapGesture>("TapGesture");
  engine::TypeRegistry::Register<PressGesture>("PressGesture");
  engine::TypeRegistry::Register<ReleaseGesture>("ReleaseGesture");
  engine::TypeRegistry::Register<PanGesture>("PanGesture");
}

}  // namespace gestures
