#pragma once
// Registers the catalogue-data component types with the engine's type registry.

void RegisterDataTypes();
