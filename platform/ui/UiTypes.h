#pragma once
// Registers the UI toolkit's component types with the type registry.

namespace engine {

void RegisterUiTypes();

}  // namespace engine
