#pragma once
// Registers the application shell's component types with the engine's type registry.

void RegisterAppTypes();
