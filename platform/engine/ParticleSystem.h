#pragma once
// A particle effect simulated on the CPU and drawn by the renderer as camera-facing squares. While it
// plays it emits rateOverTime particles a second and its bursts at their times of each cycle of
// `duration` seconds (a cycle repeats with `loop`); each particle starts at the object (spread over
// shapeRadius) and flies within a cone of shapeAngle degrees around the object's up axis at
// startSpeed (both start speed and spread scale with the object's x scale, so a sparkle on a small page
// stays near the page), falls with gravityModifier × 9.81 m/s², and lives startLifetime seconds while its
// colour goes from startColor to startColor × endColor and its size from startSize to
// startSize × endSize. In world space particles stay where they were emitted when the object moves;
// in local space they move with it. Stop() ends emission and lets the living particles die out. The
// renderer draws each as a soft round dot of its size times the object's x scale.
// All systems step once per frame, after delayed calls and before LateUpdate, with scaled time.

#include "engine/Component.h"
#include "engine/TypeRegistry.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <random>
#include <vector>

namespace engine {

enum class ParticleSimulationSpace { Local = 0, World = 1 };

struct ParticleBurst {
  float time = 0.0f;  // seconds into each cycle
  int count = 10;
};

struct Particle {
  glm::vec3 position{0.0f};  // in the world, or relative to the object (its position and rotation) in local space
  glm::vec3 velocity{0.0f};
  glm::vec4 color{1.0f};     // the colour now
  float size = 0.1f;         // edge length now, before the object's scale
  float age = 0.0f;
  float lifetime = 1.0f;
  glm::vec4 startColor{1.0f};
  float startSize = 0.1f;
};

class ParticleSystem : public Component {
 public:
  bool playOnAwake = false;
  float duration = 1.0f;
  bool loop = true;
  float startLifetime = 1.0f;
  float startSpeed = 1.0f;
  float startSize = 0.03f;
  glm::vec4 startColor{1.0f};
  float gravityModifier = 0.0f;
  ParticleSimulationSpace simulationSpace = ParticleSimulationSpace::World;
  int maxParticles = 1000;
  float rateOverTime = 20.0f;
  std::vector<ParticleBurst> bursts;
  float shapeAngle = 17.0f;
  float shapeRadius = 0.0f;
  glm::vec4 endColor{1.0f, 1.0f, 1.0f, 0.0f};  // multiplies startColor at the end of life (fades out)
  float endSize = 1.0f;                         // multiplies startSize at the end of life

  void Play();
  // Ends emission; the particles alive go on until their lifetime ends.
  void Stop();
  void Emit(int count);
  void Clear();
  // Emitting, or any particle alive.
  bool IsAlive() const;
  // Playing and its cycle not over: looping, or within its duration, or particles of a finished cycle still alive.
  bool isPlaying() const { return playing_; }
  int playCount() const { return playCount_; }
  int particleCount() const { return static_cast<int>(particles_.size()); }
  const std::vector<Particle>& particles() const { return particles_; }

  // Advances the effect by dt seconds (the frame loop does it; benchmarks and tests may too).
  void Simulate(float dt);
  // Steps every enabled system on an active object once; plugged into the frame loop by RegisterEngineTypes.
  static void SimulateAll(float dt);
  static void Install();

  static void Reflect(TypeBuilder<ParticleSystem>& t);

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  void Spawn(int count);
  bool emitting_ = false;  // within a cycle
  bool playing_ = false;
  float cycleTime_ = 0.0f;
  float emitDebt_ = 0.0f;
  int playCount_ = 0;
  std::vector<Particle> particles_;
  std::minstd_rand rng_{12345u};
};

}  // namespace engine
