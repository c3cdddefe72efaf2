/*
 * Exposes particle effects as named operations on several small components. The ones with a list
 * pass it, the index and a play flag to scenarios::PlayListed, together with their own class name;
 * the others act on single references. The methods here store nothing between calls, so they
 * impose no call order of their own.
 */
#include "scenarios/ParticleTrigger.h"

#include "engine/FieldCodec.h"
#include "scenarios/ScenarioSupport.h"

void ParticleTrigger::Reflect(engine::TypeBuilder<ParticleTrigger>& t) {
  t.Field("particleSystems", &ParticleTrigger::particleSystems)
      .Operation("StartParticle", &ParticleTrigger::StartParticle)
      .Operation("StopParticle", &ParticleTrigger::StopParticle);
}
// StartParticle and StopParticle differ only in the flag: true plays the chosen entry, false stops
// it.
void ParticleTrigger::StartParticle(int index) { scenarios::PlayListed(*this, particleSystems, index, true, "ParticleTrigger"); }
void ParticleTrigger::StopParticle(int index) { scenarios::PlayListed(*this, particleSystems, index, false, "ParticleTrigger"); }

// Makes the same call as ParticleTrigger but registers no operation to stop an effect.
void ParticlesTrigger::Reflect(engine::TypeBuilder<ParticlesTrigger>& t) {
  t.Field("particleSystems", &ParticlesTrigger::particleSystems).Operation("StartParticles", &ParticlesTrigger::StartParticles);
}
void ParticlesTrigger::StartParticles(int index) { scenarios::PlayListed(*this, particleSystems, index, true, "ParticlesTrigger"); }

// Behaves like ParticlesTrigger; the registered operation name differs, so the two can't be
// swapped for callers that go by name.
void PlayParticles::Reflect(engine::TypeBuilder<PlayParticles>& t) {
  t.Field("particleSystems", &PlayParticles::particleSystems).Operation("PlayParticle", &PlayParticles::PlayParticle);
}
void PlayParticles::PlayParticle(int index) { scenarios::PlayListed(*this, particleSystems, index, true, "PlayParticles"); }

void triggerParticles::Reflect(engine::TypeBuilder<triggerParticles>& t) {
  t.Field("system", &triggerParticles::system).Operation("TriggerSystem", &triggerParticles::TriggerSystem);
}
void triggerParticles::TriggerSystem() {
  // The warning does not return, so scenarios::Play below must cope with an empty reference.
  if (!system) scenarios::WarnOnce(*this, "triggerParticles", "system is not set");
  scenarios::Play(system);
}

void ChamberDoor_AnimEvents::Reflect(engine::TypeBuilder<ChamberDoor_AnimEvents>& t) {
  t.Field("coldSmoke", &ChamberDoor_AnimEvents::coldSmoke).Operation("TriggerSmoke", &ChamberDoor_AnimEvents::TriggerSmoke);
}
// Unlike TriggerSystem, this gives no warning of its own when the reference is empty.
void ChamberDoor_AnimEvents::TriggerSmoke() { scenarios::Play(coldSmoke); }

// The three effects are independent: Explosion stops neither smoke nor sparks. Sparks can only be
// stopped here, so something else has to start them.
void Fass_Partikel::Reflect(engine::TypeBuilder<Fass_Partikel>& t) {
  t.Field("smoke", &Fass_Partikel::smoke)
      .Field("sparks", &Fass_Partikel::sparks)
      .Field("explosion", &Fass_Partikel::explosion)
      .Operation("FlySmoke", &Fass_Partikel::FlySmoke)
      .Operation("StopSparks", &Fass_Partikel::StopSparks)
      .Operation("Explosion", &Fass_Partikel::Explosion);
}
void Fass_Partikel::FlySmoke() { scenarios::Play(smoke); }
void Fass_Partikel::StopSparks() { scenarios::Stop(sparks); }
void Fass_Partikel::Explosion() { scenarios::Play(explosion); }

void MecLaserBeam::Reflect(engine::TypeBuilder<MecLaserBeam>& t) {
  t.Field("beam", &MecLaserBeam::beam)
      .Field("muzzleFlash", &MecLaserBeam::muzzleFlash)
      .Operation("Trigger_Muendungsfeuer", &MecLaserBeam::Trigger_Muendungsfeuer);
}
// Emit(1) asks for one particle per call instead of starting continuous play, so every shot needs
// its own call. The references are checked separately, so either effect works without the other.
void MecLaserBeam::Trigger_Muendungsfeuer() {
  if (auto* b = beam.Get()) b->Emit(1);
  if (auto* m = muzzleFlash.Get()) m->Emit(1);
}
