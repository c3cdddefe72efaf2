#pragma once
// Registers the AR presentation component types with the engine's type registry.

void RegisterArTypes();
