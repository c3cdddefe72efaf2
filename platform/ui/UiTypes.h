#pragma once
// Registers the UI toolkit's component types with the type registry and plugs the event system into the
// frame loop.

namespace engine {

void RegisterUiTypes();

}  // namespace engine
