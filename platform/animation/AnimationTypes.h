#pragma once
// Registers the animation library's component types and plugs the animators into the frame's
// animation phase (once per process; the step survives Engine::Reset).

namespace engine {

void RegisterAnimationTypes();

}  // namespace engine
