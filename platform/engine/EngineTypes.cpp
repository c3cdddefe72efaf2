/*
 * Registers five component types, each under its class name as a string, and runs ParticleSystem's
 * own install step as soon as that type is registered.
 */
#include "engine/EngineTypes.h"

#include "engine/AudioSource.h"
#include "engine/Camera.h"
#include "engine/CameraBackground.h"
#include "engine/ParticleSystem.h"
#include "engine/Renderer.h"

namespace engine {

void RegisterEngineTypes() {
  TypeRegistry::Register<AudioSource>("AudioSource");
  TypeRegistry::Register<ParticleSystem>("ParticleSystem");
  ParticleSystem::Install();
  TypeRegistry::Register<Camera>("Camera");
  TypeRegistry::Register<CameraBackground>("CameraBackground");
  TypeRegistry::Register<Renderer>("Renderer");
}

}  // namespace engine
