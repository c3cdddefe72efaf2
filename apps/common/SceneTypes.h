#pragma once
// Every component type a scene file may name, from the packaged scenes to scenario bundles. The desktop
// run, the bundle validator and the fuzz host register the same set, so a scene that loads in one loads
// in all of them.

void RegisterSceneTypes();
