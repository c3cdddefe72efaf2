#pragma once
// Registers the engine's own component types with the type registry.

namespace engine {

void RegisterEngineTypes();

}  // namespace engine
