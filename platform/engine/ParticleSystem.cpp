/*
 * Emits, moves and retires particles for each enabled system. Play opens a cycle and fires the
 * bursts due at once; Simulate then ages the living particles, adds those due from bursts and the
 * rate, and wraps or ends the cycle. New particles all go through Spawn, which enforces
 * maxParticles. Emitting and playing are separate states: emission may be over while playing lasts
 * until the last particle dies. Install hooks SimulateAll into the frame loop, where it steps the
 * systems listed by OnEnable and OnDisable.
 */
#include "engine/ParticleSystem.h"

#include "engine/Engine.h"
#include "engine/FieldCodec.h"
#include "engine/SceneObject.h"
#include "engine/Time.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

// Holds plain pointers it does not own; OnDisable must take a system out before it is destroyed.
std::vector<ParticleSystem*>& Live() {
  static std::vector<ParticleSystem*> systems;
  return systems;
}

bool Finite(float f) { return std::isfinite(f); }

}  // namespace

template <>
struct FieldCodec<ParticleBurst> {
  // A key left out keeps the value already in out, so {"time": 0.5} on a default burst still has a
  // count of 10.
  static bool Read(const nlohmann::json& v, ParticleBurst& out, LoadContext& ctx) {
    if (!v.is_object()) return ctx.Fail("expected a burst object {\"time\": seconds, \"count\": n}");
    for (const auto& [key, value] : v.items()) {
      if (key == "time") {
        if (!FieldCodec<float>::Read(value, out.time, ctx)) return false;
      } else if (key == "count") {
        if (!FieldCodec<int>::Read(value, out.count, ctx)) return false;
      } else {
        return ctx.Fail("unknown burst key '" + key + "'");
      }
    }
    return true;
  }
};

void ParticleSystem::Awake() {
  // Each system its own sequence, so drawing never moves the engine's random numbers.
  static uint32_t seeds = 1;
  rng_.seed(12345u + seeds++);
  if (playOnAwake) Play();
}

void ParticleSystem::OnEnable() { Live().push_back(this); }
void ParticleSystem::OnDisable() { std::erase(Live(), this); }

void ParticleSystem::Play() {
  // During emission a second Play does not restart the cycle or repeat the bursts; it only raises
  // playCount_.
  if (!emitting_) {
    cycleTime_ = 0.0f;
    emitDebt_ = 0.0f;
    // Bursts at time 0 fire at once.
    for (const ParticleBurst& b : bursts) {
      if (b.time <= 0.0f) Spawn(b.count);
    }
  }
  emitting_ = playing_ = true;
  ++playCount_;
}

void ParticleSystem::Stop() {
  emitting_ = false;
  // Stays true only if the system was playing and has particles left; Simulate clears it when they
  // are gone.
  playing_ = !particles_.empty() && playing_;
}

void ParticleSystem::Emit(int count) { Spawn(count); }

void ParticleSystem::Clear() {
  particles_.clear();
  if (!emitting_) playing_ = false;
}

bool ParticleSystem::IsAlive() const { return emitting_ || !particles_.empty(); }

void ParticleSystem::Spawn(int count) {
  // maxParticles can be set below the number alive, hence the floor of 0. With a limit of 1000 and
  // 990 alive, a request for 30 spawns 10.
  const int room = std::max(0, maxParticles - static_cast<int>(particles_.size()));
  count = std::min(count, room);
  if (count <= 0) return;
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  // An angle of 0 sends everything straight up and 180 covers the whole sphere.
  const float cone = glm::radians(std::clamp(Finite(shapeAngle) ? shapeAngle : 0.0f, 0.0f, 180.0f));
  const bool world = simulationSpace == ParticleSimulationSpace::World;
  const glm::vec3 origin = world ? transform().position() : glm::vec3(0.0f);
  const glm::quat rotation = world ? transform().rotation() : glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
  const float scale = std::abs(transform().lossyScale().x);
  const float speed = startSpeed * scale, radius = shapeRadius * scale;
  particles_.reserve(particles_.size() + static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    // A direction within the cone around up, uniform over its cap.
    const float cosTheta = 1.0f - unit(rng_) * (1.0f - std::cos(cone));
    const float sinTheta = std::sqrt(std::max(0.0f, 1.0f - cosTheta * cosTheta));
    const float phi = unit(rng_) * 6.2831853f;
    const glm::vec3 dir(sinTheta * std::cos(phi), cosTheta, sinTheta * std::sin(phi));
    // The offset follows the sideways part of the direction, so a particle starts on the side it
    // flies towards.
    const glm::vec3 offset = radius > 0.0f ? glm::vec3(dir.x, 0.0f, dir.z) * (radius * unit(rng_)) : glm::vec3(0.0f);
    Particle p;
    p.position = origin + rotation * offset;
    p.velocity = rotation * dir * speed;
    p.startColor = p.color = startColor;
    p.startSize = p.size = startSize;
    // Lifetime 0 makes the particle die in its first Simulate step.
    p.lifetime = startLifetime > 0.0f ? startLifetime : 0.0f;
    particles_.push_back(p);
  }
}

void ParticleSystem::Simulate(float dt) {
  // Written as !(dt > 0) so that NaN is refused too.
  if (!(dt > 0.0f) || !Finite(dt)) return;
  // Age, move and fade the living ones; the dead are swapped out (order does not matter to drawing).
  glm::vec3 gravity(0.0f, -9.81f * gravityModifier, 0.0f);
  // Local particles live in the object's frame, so world-down is turned into that frame to keep
  // them falling downwards when the object is tilted.
  if (simulationSpace == ParticleSimulationSpace::Local) gravity = glm::inverse(transform().rotation()) * gravity;
  const glm::vec4 colorEnd = endColor;
  const float sizeEnd = endSize;
  for (size_t i = 0; i < particles_.size();) {
    Particle& p = particles_[i];
    p.age += dt;
    if (p.age >= p.lifetime) {
      p = particles_.back();
      particles_.pop_back();
      // i stays put, because the particle swapped in from the back has not been stepped yet.
      // Survivors have age < lifetime, so the division below never meets a zero lifetime.
      continue;
    }
    p.velocity += gravity * dt;
    p.position += p.velocity * dt;
    const float t = p.age / p.lifetime;
    // The factor runs from 1 at birth to the end value at death: with endSize 3, a particle
    // halfway through its life has twice its start size.
    p.color = p.startColor * (glm::vec4(1.0f) + (colorEnd - glm::vec4(1.0f)) * t);
    p.size = p.startSize * (1.0f + (sizeEnd - 1.0f) * t);
    ++i;
  }
  if (emitting_) {
    const float before = cycleTime_;
    cycleTime_ += dt;
    const float length = duration > 0.0f && Finite(duration) ? duration : 0.0f;
    // Bursts whose time this step passed, wrapping into the next cycle of a loop.
    for (const ParticleBurst& b : bursts) {
      // The interval excludes its start and includes its end, so a burst on a step boundary fires
      // once. Bursts at time 0 are left to Play and to the wrap below.
      if (b.time > 0.0f && b.time > before && b.time <= cycleTime_) Spawn(b.count);
    }
    if (rateOverTime > 0.0f && Finite(rateOverTime)) {
      // Carries the fraction over between steps: at rate 20 and dt 0.02 each step adds 0.4, so the
      // third reaches 1.2, spawns one and keeps 0.2. Particles refused for lack of room are not
      // owed later.
      emitDebt_ += dt * rateOverTime;
      const int n = static_cast<int>(emitDebt_);
      emitDebt_ -= static_cast<float>(n);
      Spawn(n);
    }
    if (cycleTime_ >= length) {
      if (loop && length > 0.0f) {
        // The overshoot is kept so the loop does not drift: with length 1, a step from 0.98 to
        // 1.03 continues at 0.03.
        cycleTime_ = std::fmod(cycleTime_, length);
        for (const ParticleBurst& b : bursts) {
          if (b.time <= cycleTime_) Spawn(b.count);  // the new cycle's bursts already passed
        }
      } else {
        emitting_ = false;
      }
    }
  }
  if (!emitting_ && particles_.empty()) playing_ = false;
}

void ParticleSystem::SimulateAll(float dt) {
  // Simulation calls nobody back, so the list cannot change under the loop.
  for (ParticleSystem* ps : Live()) ps->Simulate(dt);
}

void ParticleSystem::Install() {
  // A static local is initialised once, so repeated calls add only one step to the frame loop.
  static const bool installed = [] {
    Engine::AddFacilityStep(FramePhase::Animation, [] { SimulateAll(Time::deltaTime()); });
    return true;
  }();
  (void)installed;
}

void ParticleSystem::Reflect(TypeBuilder<ParticleSystem>& t) {
  t.Field("playOnAwake", &ParticleSystem::playOnAwake)
      .Field("duration", &ParticleSystem::duration)
      .Field("loop", &ParticleSystem::loop)
      .Field("startLifetime", &ParticleSystem::startLifetime)
      .Field("startSpeed", &ParticleSystem::startSpeed)
      .Field("startSize", &ParticleSystem::startSize)
      .Field("startColor", &ParticleSystem::startColor)
      .Field("gravityModifier", &ParticleSystem::gravityModifier)
      .Field("simulationSpace", &ParticleSystem::simulationSpace)
      .Field("maxParticles", &ParticleSystem::maxParticles)
      .Field("rateOverTime", &ParticleSystem::rateOverTime)
      .Field("bursts", &ParticleSystem::bursts)
      .Field("shapeAngle", &ParticleSystem::shapeAngle)
      .Field("shapeRadius", &ParticleSystem::shapeRadius)
      .Field("endColor", &ParticleSystem::endColor)
      .Field("endSize", &ParticleSystem::endSize)
      .Operation("Play", &ParticleSystem::Play)
      .Operation("Stop", &ParticleSystem::Stop)
      .Operation("Clear", &ParticleSystem::Clear);
}

}  // namespace engine
