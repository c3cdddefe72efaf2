#include "kit/EmitParticlesAction.h"

#include "engine/FieldCodec.h"
#include "kit/KitSupport.h"

namespace Raziroradu::Modules::Core {

void EmitParticlesAction::Reflect(engine::TypeBuilder<EmitParticlesAction>& t) {
  t.Base<ActionBase>()
      .Field("particleSystem", &EmitParticlesAction::particleSystem)
      .Field("delay", &EmitParticlesAction::delay)
      .Operation("EmitParticles", &EmitParticlesAction::EmitParticles);
}

void EmitParticlesAction::SetUp() {
  if (!particleSystem) particleSystem = engine::Ref<engine::ParticleSystem>(gameObject().GetComponent<engine::ParticleSystem>());
  if (!particleSystem) {
    WarnField(*this, "particleSystem", "no particle system given or found");
    IsActive = false;
  }
}

void EmitParticlesAction::EmitParticles() {
  if (engine::ParticleSystem* ps = particleSystem.Get()) ps->Play();
}

void EmitParticlesAction::Reset() {
  CancelInvoke("EmitParticles");
  if (engine::ParticleSystem* ps = particleSystem.Get()) ps->Stop();
}

}  // namespace Raziroradu::Modules::Core
