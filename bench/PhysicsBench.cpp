// Physics and particles: one fixed step (1/60 s) of 500 dynamic bodies falling into a walled arena and
// piling up five layers high (contacts between bodies, the floor and the walls, begin/stay/end delivered to a listener on
// every body), and one frame of 10,000 live particles simulated on the CPU.
#include "engine/Component.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/ParticleSystem.h"
#include "engine/SceneManager.h"
#include "engine/SceneObject.h"
#include "engine/Time.h"
#include "physics/BoxCollider.h"
#include "physics/Physics.h"
#include "physics/Rigidbody.h"
#include "physics/SphereCollider.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

class ContactCounter : public engine::Component, public physics::ContactListener {
 public:
  static inline long events = 0;
  void OnCollisionEnter(const physics::Collision&) override { ++events; }
  void OnCollisionStay(const physics::Collision&) override { ++events; }
  void OnCollisionExit(const physics::Collision&) override { ++events; }
};

void Fresh() {
  engine::Log::SetTerminalEnabled(false);
  engine::Engine::Reset();
  physics::Physics::Reset();
  engine::Engine::SetClock(std::make_shared<engine::ManualClock>());
  engine::SceneManager::CreateScene("Bench");
}

void Wall(glm::vec3 position, glm::vec3 size) {
  auto* o = engine::SceneObject::Create("Wall");
  o->transform().SetPosition(position);
  o->AddComponent<physics::BoxCollider>()->size = size;
}

// A 6 x 6 m arena; bodies in a 10 x 10 grid, five layers high, half boxes and half balls. Each body is
// set a little off the grid and tilted (fixed amounts), so the rows of balls and boxes tumble into each
// other: a grid this regular lets exactly computed balls roll along their own rows only.
void BuildPile(int bodies, bool listeners) {
  Wall({0, -0.5f, 0}, {6, 1, 6});
  Wall({-3.5f, 2, 0}, {1, 5, 6});
  Wall({3.5f, 2, 0}, {1, 5, 6});
  Wall({0, 2, -3.5f}, {6, 5, 1});
  Wall({0, 2, 3.5f}, {6, 5, 1});
  for (int i = 0; i < bodies; ++i) {
    auto* o = engine::SceneObject::Create("Body");
    const int x = i % 10, z = (i / 10) % 10, y = i / 100;
    const float jitter = static_cast<float>((i * 37) % 11 - 5) * 0.012f;  // -6 cm to 6 cm
    o->transform().SetPosition({-2.7f + x * 0.6f + jitter, 0.5f + y * 0.7f, -2.7f + z * 0.6f + (y % 2) * 0.1f});
    o->transform().SetLocalEulerAngles({static_cast<float>((i * 13) % 7) * 5.0f, static_cast<float>((i * 29) % 9) * 10.0f, 0.0f});
    if (i % 2) {
      o->AddComponent<physics::SphereCollider>()->radius = 0.25f;
    } else {
      o->AddComponent<physics::BoxCollider>()->size = glm::vec3(0.45f);
    }
    o->AddComponent<physics::Rigidbody>();
    if (listeners) o->AddComponent<ContactCounter>();
  }
}

void PhysicsStep500Bodies(benchmark::State& state) {
  const int bodies = 500;
  const bool listeners = state.range(0) != 0;  // 0: no component hears the contacts (Bullet's share alone)
  const int stepsPerPile = 240;  // four seconds: falling, piling up and jostling
  Fresh();
  BuildPile(bodies, listeners);
  int step = 0;
  long pairs = 0, samples = 0;
  for (auto _ : state) {
    physics::Physics::Simulate(1.0f / 60.0f);
    pairs += physics::Physics::contactPairCount();
    ++samples;
    if (++step == stepsPerPile) {
      state.PauseTiming();
      Fresh();
      BuildPile(bodies, listeners);
      step = 0;
      state.ResumeTiming();
    }
  }
  state.counters["contact_pairs"] = benchmark::Counter(static_cast<double>(pairs) / static_cast<double>(samples));
  engine::Engine::Reset();
  physics::Physics::Reset();
}
BENCHMARK(PhysicsStep500Bodies)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// A lighter scene: 500 bodies side by side in one layer, dropped a little onto a floor, touching it and
// their neighbours; two seconds per drop, before Bullet lets resting bodies sleep.
void BuildLayer(int bodies) {
  Wall({0, -0.5f, 0}, {40, 1, 40});
  for (int i = 0; i < bodies; ++i) {
    auto* o = engine::SceneObject::Create("Body");
    o->transform().SetPosition({-6.0f + (i % 25) * 0.5f, 0.3f, -5.0f + (i / 25) * 0.5f});
    if (i % 2) {
      o->AddComponent<physics::SphereCollider>()->radius = 0.25f;
    } else {
      o->AddComponent<physics::BoxCollider>()->size = glm::vec3(0.5f);
    }
    o->AddComponent<physics::Rigidbody>();
    o->AddComponent<ContactCounter>();
  }
}

void PhysicsStep500BodiesInALayer(benchmark::State& state) {
  Fresh();
  BuildLayer(500);
  int step = 0;
  long pairs = 0, samples = 0;
  for (auto _ : state) {
    physics::Physics::Simulate(1.0f / 60.0f);
    pairs += physics::Physics::contactPairCount();
    ++samples;
    if (++step == 120) {
      state.PauseTiming();
      Fresh();
      BuildLayer(500);
      step = 0;
      state.ResumeTiming();
    }
  }
  state.counters["contact_pairs"] = benchmark::Counter(static_cast<double>(pairs) / static_cast<double>(samples));
  engine::Engine::Reset();
  physics::Physics::Reset();
}
BENCHMARK(PhysicsStep500BodiesInALayer)->Unit(benchmark::kMillisecond);

void Particles10k(benchmark::State& state) {
  Fresh();
  const int systems = static_cast<int>(state.range(0));
  const int each = 10000 / systems;
  std::vector<engine::ParticleSystem*> all;
  for (int i = 0; i < systems; ++i) {
    auto* o = engine::SceneObject::Create("Effect");
    auto* ps = o->AddComponent<engine::ParticleSystem>();
    ps->maxParticles = each;
    ps->startLifetime = 1e6f;  // they stay alive: the count is what is measured
    ps->gravityModifier = 0.5f;
    ps->shapeAngle = 30.0f;
    ps->rateOverTime = 0.0f;
    ps->Emit(each);
    all.push_back(ps);
  }
  for (auto _ : state) {
    engine::ParticleSystem::SimulateAll(1.0f / 60.0f);
    benchmark::DoNotOptimize(all.front()->particles().data());
  }
  long live = 0;
  for (auto* ps : all) live += ps->particleCount();
  state.counters["live_particles"] = static_cast<double>(live);
  engine::Engine::Reset();
}
BENCHMARK(Particles10k)->Arg(1)->Arg(10)->Unit(benchmark::kMicrosecond);

// Steady state with emission and deaths: 10 systems at 6,000 a second, 1 2/3 s lifetime (about 10,000 alive).
void ParticlesSteady(benchmark::State& state) {
  Fresh();
  std::vector<engine::ParticleSystem*> all;
  for (int i = 0; i < 10; ++i) {
    auto* ps = engine::SceneObject::Create("Effect")->AddComponent<engine::ParticleSystem>();
    ps->maxParticles = 2000;
    ps->rateOverTime = 600.0f;
    ps->startLifetime = 1.6667f;
    ps->Play();
    all.push_back(ps);
  }
  for (int i = 0; i < 200; ++i) engine::ParticleSystem::SimulateAll(1.0f / 60.0f);
  for (auto _ : state) engine::ParticleSystem::SimulateAll(1.0f / 60.0f);
  long live = 0;
  for (auto* ps : all) live += ps->particleCount();
  state.counters["live_particles"] = static_cast<double>(live);
  engine::Engine::Reset();
}
BENCHMARK(ParticlesSteady)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
