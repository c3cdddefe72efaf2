#pragma once
// A clean engine for each input of the harnesses that build objects: every component type of the
// app registered, the packaged assets as the assets folder, a scratch data folder, a manual clock.

namespace fuzzsupport {

// Once per process.
void InitEngine();
// Before each input: no scenes, objects, routines or listeners left from the one before.
void ResetEngine();

}  // namespace fuzzsupport
