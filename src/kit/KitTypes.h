#pragma once
// Registers every component type of the interaction kit by its class name, and the tweening
// facility's frame step.

void RegisterKitTypes();
