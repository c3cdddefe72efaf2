#pragma once
// Marker relays for particle systems: the i-th of a list (ParticleTrigger starts and stops,
// ParticlesTrigger and PlayParticles start), triggerParticles plays its one system, and the props'
// own effects: ChamberDoor_AnimEvents (cold smoke), Fass_Partikel (the barrel: smoke, sparks,
// explosion) and MecLaserBeam (one particle each from the beam and the muzzle flash).

#include "engine/Component.h"
#include "engine/ParticleSystem.h"
#include "engine/TypeRegistry.h"

#include <vector>

class ParticleTrigger : public engine::Component {
 public:
  std::vector<engine::Ref<engine::ParticleSystem>> particleSystems;
  static void Reflect(engine::TypeBuilder<ParticleTrigger>& t);
  void StartParticle(int index);
  void StopParticle(int index);
};

class ParticlesTrigger : public engine::Component {
 public:
  std::vector<engine::Ref<engine::ParticleSystem>> particleSystems;
  static void Reflect(engine::TypeBuilder<ParticlesTrigger>& t);
  void StartParticles(int index);
};

class PlayParticles : public engine::Component {
 public:
  std::vector<engine::Ref<engine::ParticleSystem>> particleSystems;
  static void Reflect(engine::TypeBuilder<PlayParticles>& t);
  void PlayParticle(int index);
};

class triggerParticles : public engine::Component {
 public:
  engine::Ref<engine::ParticleSystem> system;
  static void Reflect(engine::TypeBuilder<triggerParticles>& t);
  void TriggerSystem();
};

class ChamberDoor_AnimEvents : public engine::Component {
 public:
  engine::Ref<engine::ParticleSystem> coldSmoke;
  static void Reflect(engine::TypeBuilder<ChamberDoor_AnimEvents>& t);
  void TriggerSmoke();
};

class Fass_Partikel : public engine::Component {
 public:
  engine::Ref<engine::ParticleSystem> smoke;
  engine::Ref<engine::ParticleSystem> sparks;
  engine::Ref<engine::ParticleSystem> explosion;
  static void Reflect(engine::TypeBuilder<Fass_Partikel>& t);
  void FlySmoke();
  void StopSparks();
  void Explosion();
};

class MecLaserBeam : public engine::Component {
 public:
  engine::Ref<engine::ParticleSystem> beam;
  engine::Ref<engine::ParticleSystem> muzzleFlash;
  static void Reflect(engine::TypeBuilder<MecLaserBeam>& t);
  void Trigger_Muendungsfeuer();
};
