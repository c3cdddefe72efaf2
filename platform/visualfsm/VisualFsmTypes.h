#pragma once
// Registers the visual state machine component with the engine's type registry.

namespace visualfsm {

void RegisterVisualFsmTypes();

}  // namespace visualfsm
