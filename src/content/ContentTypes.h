#pragma once
// Registers the content-action component types with the engine's type registry.

void RegisterContentTypes();
