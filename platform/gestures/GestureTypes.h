#pragma once
// Registers the recogniser types (TapGesture, PressGesture, ReleaseGesture, PanGesture) and plugs the
// gesture input into the frame loop.

namespace gestures {

void RegisterGestureTypes();

}  // namespace gestures
