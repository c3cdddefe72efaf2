#pragma once
// Registers the scenario scripts with the engine's type registry, so scenario scenes name them.

void RegisterScenarioTypes();
