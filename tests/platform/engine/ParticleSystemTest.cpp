/*
 * Steps particle systems through frames of 1/60 s and checks the number, age, look and motion of
 * their particles. The Effect helper builds a system with no steady emission and a long lifetime,
 * so particles come from what a test sets up: a rate or bursts started by Play, or a direct Emit.
 * Expected values follow from frames divided by 60, with tolerances where emission or motion is
 * accumulated step by step. The last test builds the component from scene JSON instead.
 */
#include "EngineTestSupport.h"

#include "engine/EngineTypes.h"
#include "engine/ParticleSystem.h"
#include "engine/SceneManager.h"
#include "engine/SceneObject.h"

#include <glm/gtc/quaternion.hpp>

namespace {

class ParticleSystemTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    engine::RegisterEngineTypes();
    engine::SceneManager::CreateScene("Main");
  }
  engine::ParticleSystem* Effect(const std::string& name = "Effect") {
    auto* o = engine::SceneObject::Create(name);
    auto* ps = o->AddComponent<engine::ParticleSystem>();
    ps->rateOverTime = 0.0f;
    ps->startLifetime = 10.0f;
    return ps;
  }
};

TEST_F(ParticleSystemTest, EmitsAtItsRateAndItsBurstsEachCycle) {
  auto* steady = Effect("Steady");
  steady->rateOverTime = 100.0f;
  steady->Play();
  auto* bursting = Effect("Bursting");
  // Pairs of time and count: 5 particles at 0 s and 10 at 0.5 s, which gives 5, then 15, then 20
  // once the cycle starts over.
  bursting->bursts = {{0.0f, 5}, {0.5f, 10}};
  bursting->Play();
  EXPECT_EQ(bursting->particleCount(), 5);  // the burst at 0 comes with Play
  Frames(30);                                  // 0.5 s
  EXPECT_EQ(bursting->particleCount(), 15);
  EXPECT_NEAR(steady->particleCount(), 50, 1);
  // 61 frames in all are about 1.017 s, so a rate of 100 per second has made about 101 particles.
  Frames(31);  // into the second cycle: its burst at 0 again
  EXPECT_EQ(bursting->particleCount(), 20);
  EXPECT_NEAR(steady->particleCount(), 101, 1);
  EXPECT_TRUE(bursting->isPlaying());
}

TEST_F(ParticleSystemTest, AOneShotEffectEndsWhenItsLastParticleDies) {
  auto* ps = Effect();
  ps->loop = false;
  ps->duration = 0.5f;
  ps->startLifetime = 1.0f;
  // Emission lasts 0.5 s at 40 per second, so about 20 particles are made in total.
  ps->rateOverTime = 40.0f;
  ps->Play();
  Frames(45);  // 0.75 s: emission is over, particles live on
  const int alive = ps->particleCount();
  EXPECT_NEAR(alive, 20, 1);
  EXPECT_TRUE(ps->IsAlive());
  // A system that no longer emits still counts as playing while it has live particles.
  EXPECT_TRUE(ps->isPlaying());
  // 105 frames are 1.75 s, past the 1.5 s at which a particle emitted at 0.5 s reaches the end of
  // its 1 s life.
  Frames(60);
  EXPECT_EQ(ps->particleCount(), 0);
  EXPECT_FALSE(ps->IsAlive());
  EXPECT_FALSE(ps->isPlaying());
}

TEST_F(ParticleSystemTest, ColourAndSizeChangeOverLifeAndTheDeadAreGone) {
  auto* ps = Effect();
  ps->startLifetime = 1.0f;
  ps->startColor = {1.0f, 0.0f, 0.0f, 1.0f};
  ps->endColor = {1.0f, 1.0f, 1.0f, 0.0f};
  ps->startSize = 1.0f;
  ps->endSize = 0.5f;
  ps->Emit(3);
  // Half of the 1 s life: alpha goes from 1 to 0 and stands at 0.5, size goes from 1 to 0.5 and
  // stands at 0.75, and red is 1 at both ends.
  Frames(30);
  ASSERT_EQ(ps->particleCount(), 3);
  const engine::Particle& p = ps->particles()[0];
  EXPECT_NEAR(p.age, 0.5f, 1e-4f);
  EXPECT_NEAR(p.color.a, 0.5f, 1e-3f);
  EXPECT_NEAR(p.color.r, 1.0f, 1e-6f);
  EXPECT_NEAR(p.size, 0.75f, 1e-3f);
  Frames(31);
  EXPECT_EQ(ps->particleCount(), 0);
  EXPECT_FALSE(ps->isPlaying());  // emitted by hand, never played
}

TEST_F(ParticleSystemTest, SpeedDirectionAndGravity) {
  auto* ps = Effect();
  ps->startSpeed = 2.0f;
  ps->shapeAngle = 0.0f;  // straight along the object's up
  ps->gameObject().transform().SetRotation(engine::EulerToQuat({0, 0, -90}));  // up now points along +x
  ps->Emit(1);
  // One second at speed 2 along the turned up axis ends near x = 2.
  Frames(60);
  const engine::Particle& p = ps->particles()[0];
  EXPECT_NEAR(p.position.x, 2.0f, 0.05f);
  EXPECT_NEAR(p.velocity.y, 0.0f, 1e-4f);

  auto* falling = Effect("Falling");
  falling->startSpeed = 0.0f;
  falling->gravityModifier = 1.0f;
  falling->Emit(1);
  Frames(60);
  EXPECT_NEAR(falling->particles()[0].velocity.y, -9.81f, 0.01f);
  // Half of 9.81 over one second is about 4.9. Moving in 1/60 s steps can shift that by about
  // 0.08, which the tolerance allows for.
  EXPECT_NEAR(falling->particles()[0].position.y, -4.9f, 0.15f);

  // Within a 30° cone every direction leans at most 30° off up.
  auto* cone = Effect("Cone");
  cone->shapeAngle = 30.0f;
  cone->Emit(200);
  for (const engine::Particle& q : cone->particles()) EXPECT_GE(q.velocity.y, std::cos(glm::radians(30.0f)) - 1e-4f);
}

TEST_F(ParticleSystemTest, WorldSpaceParticlesStayBehindLocalOnesMoveAlong) {
  auto* world = Effect("World");
  auto* local = Effect("Local");
  local->simulationSpace = engine::ParticleSimulationSpace::Local;
  // With no speed of their own, any change in the stored positions could come only from moving the
  // objects.
  world->startSpeed = local->startSpeed = 0.0f;
  world->Emit(1);
  local->Emit(1);
  world->gameObject().transform().SetPosition({5, 0, 0});
  local->gameObject().transform().SetPosition({5, 0, 0});
  Frames(2);
  EXPECT_EQ(world->particles()[0].position, glm::vec3(0.0f));  // where it was emitted
  EXPECT_EQ(local->particles()[0].position, glm::vec3(0.0f));  // at the object, wherever it is
  // A world-space particle takes the object's position at the moment of emission, so this one
  // starts at x = 5 beside the first at 0.
  world->Emit(1);
  EXPECT_EQ(world->particles()[1].position, glm::vec3(5, 0, 0));
}

TEST_F(ParticleSystemTest, StopClearCapAndDisabledSystems) {
  auto* ps = Effect();
  ps->rateOverTime = 60.0f;
  // One second at 60 per second would give 60 particles; the cap holds the count at 25.
  ps->maxParticles = 25;
  ps->Play();
  Frames(60);
  EXPECT_EQ(ps->particleCount(), 25);  // capped
  ps->Stop();
  Frames(10);
  EXPECT_EQ(ps->particleCount(), 25);  // no new ones, the old live on
  EXPECT_TRUE(ps->IsAlive());
  // Stop left the particles in place; Clear removes them at once, without a frame.
  ps->Clear();
  EXPECT_EQ(ps->particleCount(), 0);
  EXPECT_FALSE(ps->IsAlive());
  // Emit works on a stopped system too, which gives the disabled check some fresh particles of age
  // 0.
  ps->Emit(3);
  ps->SetEnabled(false);
  Frames(30);
  EXPECT_NEAR(ps->particles()[0].age, 0.0f, 1e-6f);  // a disabled system stands still
  ps->SetEnabled(true);
  Frames(1);
  EXPECT_GT(ps->particles()[0].age, 0.0f);
}

TEST_F(ParticleSystemTest, SceneFilesSetTheEffect) {
  engine::SceneManager::AddSourceProvider([](const std::string& name) -> std::optional<engine::SceneSource> {
    if (name == "P") {
      // With a rate of 0, the 30 particles can come only from the burst at time 0. They are there
      // as soon as the load returns, because playOnAwake starts the effect without a stepped
      // frame.
      return engine::SceneSource{"scenes/P.scene.json", R"({"objects": [{"name": "Puff", "components": [
        {"type": "ParticleSystem", "playOnAwake": true, "loop": false, "duration": 2, "rateOverTime": 0,
         "bursts": [{"time": 0, "count": 30}], "startLifetime": 1.5, "startSpeed": 0.5, "startSize": 0.2,
         "startColor": [1, 0.5, 0, 1], "gravityModifier": 0.2, "simulationSpace": 0, "maxParticles": 100,
         "shapeAngle": 25, "shapeRadius": 0.1, "endColor": [1, 1, 1, 0], "endSize": 2}]}]})"};
    }
    if (name == "Bad") {
      // A misspelt burst key has to fail the whole load and be named in the error, not be skipped
      // silently.
      return engine::SceneSource{"scenes/Bad.scene.json", R"({"objects": [{"name": "Puff", "components": [
        {"type": "ParticleSystem", "bursts": [{"when": 1}]}]}]})"};
    }
    return std::nullopt;
  });
  std::string error;
  ASSERT_NE(engine::SceneManager::LoadSceneNow("P", engine::LoadSceneMode::Single, &error), nullptr) << error;
  auto* ps = engine::SceneObject::Find("Puff")->GetComponent<engine::ParticleSystem>();
  EXPECT_EQ(ps->particleCount(), 30);
  EXPECT_EQ(ps->simulationSpace, engine::ParticleSimulationSpace::Local);
  EXPECT_EQ(engine::SceneManager::LoadSceneNow("Bad", engine::LoadSceneMode::Single, &error), nullptr);
  EXPECT_NE(error.find("unknown burst key 'when'"), std::string::npos) << error;
}

}  // namespace
