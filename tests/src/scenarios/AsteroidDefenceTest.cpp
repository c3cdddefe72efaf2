// The asteroid defence played through real taps: a camera looks down on the satellite and its ring,
// asteroids carry sphere colliders, and the results reach two visual state machines whose logged
// transitions show the events in order.

#include "ScenarioTestSupport.h"

#include "engine/Camera.h"
#include "engine/Input.h"
#include "physics/PhysicsTypes.h"
#include "physics/Physics.h"
#include "physics/Rigidbody.h"
#include "physics/SphereCollider.h"
#include "engine/Renderer.h"
#include "scenarios/AsteroidPhysicsExplosion.h"
#include "scenarios/AsteroidAnimExplosion.h"
#include "scenarios/AsteroidController.h"
#include "scenarios/LaserCycle.h"
#include "tweening/Tweener.h"
#include "visualfsm/VisualFsmTypes.h"
#include "visualfsm/VisualStateMachine.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

// Steps a tap-driven asteroid game and a key-driven explosion through simulated time and reads the
// scene afterwards. Both fixtures register component types first, because their scenes are JSON
// that names the types as strings, and serve that JSON through a source provider that TearDown
// removes. In the game, taps are aimed by projecting asteroid positions onto the screen. Each hit
// or miss goes from the controller to the two state machines, whose log lines Transitions()
// returns in order. The explosion tests follow a rock with four pieces from spin to burst, hiding
// and switch-off.
class AsteroidDefenceTest : public ScenarioTest {
 protected:
  void SetUp() override {
    ScenarioTest::SetUp();
    physics::RegisterPhysicsTypes();
    tweening::RegisterTweening();
    visualfsm::RegisterVisualFsmTypes();
    // Fixes the pixel space for both TapOn's projection and the misses at (5, 5), close to a
    // corner.
    engine::Screen::SetSize(640, 480);
    std::filesystem::create_directories(root_ / "templates");
    // Tumble has no transitions, so nothing consumes the "explode" trigger and a test can still
    // find it set after the hit.
    std::ofstream(root_ / "animations/Asteroid.controller.json") << R"({
      "parameters": [{"name": "explode", "type": "trigger"}, {"name": "_reset", "type": "trigger"}],
      "layers": [{"name": "Base", "states": [{"name": "Tumble"}]}]})";
    std::ofstream(root_ / "templates/Asteroid.json") << R"({"name": "Asteroid", "components": [
      {"type": "SphereCollider", "radius": 0.06},
      {"type": "Animator", "controller": {"asset": "animations/Asteroid.controller.json"}},
      {"type": "AsteroidAnimExplosion"}]})";
    std::string error;
    // A scene file builds the wiring: camera above, satellite with two launchers, two machines.
    const std::string scene = R"({"objects": [
      {"name": "Main Camera", "tag": "MainCamera", "position": [0, 2, 0], "euler": [90, 0, 0],
       "components": [{"type": "Camera", "fieldOfView": 40}]},
      {"name": "Satellite", "id": "sat", "components": [{"type": "LaserCycle",
         "LaserParticles": [{"object": "m1", "component": "ParticleSystem"}, {"object": "m2", "component": "ParticleSystem"}],
         "LaserBeams": [{"object": "b1"}, {"object": "b2"}]}],
       "children": [
         {"name": "Muzzle1", "id": "m1", "components": [{"type": "ParticleSystem"}]},
         {"name": "Muzzle2", "id": "m2", "components": [{"type": "ParticleSystem"}]},
         {"name": "Bolt1", "id": "b1"}, {"name": "Bolt2", "id": "b2"}]},
      {"name": "Ring", "id": "ring"},
      {"name": "Main", "id": "main", "components": [{"type": "VisualStateMachine", "machineName": "MainFSM", "logTransitions": true,
        "states": [{"name": "Idle", "transitions": [{"event": "SUCCESS", "to": "Cheer"}, {"event": "FAILED", "to": "Sigh"}]},
                   {"name": "Cheer", "transitions": [{"after": 0.5, "to": "Idle"}]},
                   {"name": "Sigh", "transitions": [{"after": 0.5, "to": "Idle"}]}]}]},
      {"name": "Sound", "id": "sound", "components": [{"type": "VisualStateMachine", "machineName": "SoundFSM", "logTransitions": true,
        "states": [{"name": "Quiet", "transitions": [{"event": "ROTATE_TO_TARGET", "to": "Turning"}]},
                   {"name": "Turning", "transitions": [{"event": "SHOOT_PROJECTILE_HIT", "to": "Quiet"},
                                                       {"event": "SHOOT_PROJECTILE_MISS", "to": "Quiet"}]}]}]},
      {"name": "Game", "components": [{"type": "AsteroidController", "AsteroidContainer": {"object": "ring"},
        "AsteroidTemplate": {"template": "templates/Asteroid.json"}, "Satellite": {"object": "sat"},
        "MainFSM": {"object": "main", "component": "VisualStateMachine"},
        "SoundFSM": {"object": "sound", "component": "VisualStateMachine"}}]}]})";
    // The lambda copies the JSON, because the provider outlives the local string. Any other scene
    // name is declined with nullopt.
    provider_ = engine::SceneManager::AddSourceProvider([scene](const std::string& name) -> std::optional<engine::SceneSource> {
      if (name != "Asteroids") return std::nullopt;
      return engine::SceneSource{"scenes/Asteroids.scene.json", scene};
    });
    // A fatal failure here skips the test body, but TearDown still runs and removes the provider.
    ASSERT_NE(engine::SceneManager::LoadSceneNow("Asteroids", engine::LoadSceneMode::Single, &error), nullptr) << error;
    Frames(1);
    game_ = engine::SceneObject::Find("Game")->GetComponent<AsteroidController>();
    ring_ = engine::SceneObject::Find("Ring");
  }
  void TearDown() override {
    engine::SceneManager::RemoveSourceProvider(provider_);
    ScenarioTest::TearDown();
  }
  // Children waiting for destruction are skipped, because a replaced ring can linger beside the
  // new one and would spoil the count of seven. An entry is null if a child lacks the component.
  std::vector<AsteroidAnimExplosion*> Asteroids() const {
    std::vector<AsteroidAnimExplosion*> out;
    for (const auto& c : ring_->children()) {
      if (!c->pendingDestroy()) out.push_back(c->GetComponent<AsteroidAnimExplosion>());
    }
    return out;
  }
  // Down and Up go into separate frames at the same point, so one tap uses up two frames of game
  // time.
  void Tap(glm::vec2 screen) {
    engine::Input::QueuePointer(engine::PointerPhase::Down, screen);
    Frames(1);
    engine::Input::QueuePointer(engine::PointerPhase::Up, screen);
    Frames(1);
  }
  // Projects the position the asteroid has at the moment of the call and drops the depth.
  void TapOn(AsteroidAnimExplosion* asteroid) {
    Tap(glm::vec2(engine::Camera::main()->WorldToScreenPoint(asteroid->transform().position())));
  }
  // Keeps only transitions caused by events. Timed ones, such as Cheer going back to Idle, are
  // logged with " on after" and left out, so back() is the latest event even once the machine has
  // returned to Idle.
  std::vector<std::string> Transitions() const {
    std::vector<std::string> out;
    for (const auto& l : log_.Lines()) {
      // rfind with position 0 matches only at the start of the line, which makes it a prefix test.
      if (l.text.rfind("VisualStateMachine", 0) == 0 && l.text.find(" on ") != std::string::npos &&
          l.text.find(" on after") == std::string::npos) {
        out.push_back(l.text);
      }
    }
    return out;
  }

  int provider_ = 0;
  AsteroidController* game_ = nullptr;
  engine::SceneObject* ring_ = nullptr;
};

TEST_F(AsteroidDefenceTest, TheRingLiesAroundTheContainerWithJitteredAngles) {
  // The layout is random, so several rings are checked against the same bounds.
  for (int round = 0; round < 5; ++round) {
    const auto asteroids = Asteroids();
    ASSERT_EQ(asteroids.size(), 7u);
    for (size_t i = 0; i < asteroids.size(); ++i) {
      const glm::vec3 p = asteroids[i]->transform().localPosition;
      // Distance is measured in the horizontal plane: 0.4 give or take 0.075. Height is checked
      // separately, as 0.1 give or take 0.08.
      const float r = std::hypot(p.x, p.z);
      EXPECT_GE(r, 0.325f - 1e-5f);
      EXPECT_LE(r, 0.475f + 1e-5f);
      EXPECT_GE(p.y, 0.02f);
      EXPECT_LE(p.y, 0.18f);
      float angle = glm::degrees(std::atan2(p.z, p.x));
      // The first asteroid belongs at 360 / 7, about 51.4 degrees, and the seventh at 360.
      const float base = 360.0f * static_cast<float>(i + 1) / 7.0f;
      // Wraps the difference into -180 to 180, since atan2 never returns 360. For the seventh at 3
      // degrees: 3 - 360 + 900 = 543, the remainder by 360 is 183, and minus 180 leaves 3. Adding
      // 720 + 180 keeps the operand of fmod from going negative.
      float off = std::fmod(angle - base + 720.0f + 180.0f, 360.0f) - 180.0f;
      EXPECT_GE(off, -6.0f - 1e-3f);
      EXPECT_LE(off, 5.0f + 1e-3f);
      EXPECT_NEAR(off, std::round(off), 1e-3f);  // whole degrees
    }
    // Re-enabling builds a new ring.
    static_cast<engine::Component*>(game_)->SetEnabled(false);
    // The cast selects the component's own SetEnabled, which rebuilds the ring. Called through the
    // controller type, the same name is the switch the other tests use to turn the game on.
    static_cast<engine::Component*>(game_)->SetEnabled(true);
    Frames(1);
  }
}

TEST_F(AsteroidDefenceTest, ATapOnAnAsteroidTurnsTheSatelliteFiresAndDestroysIt) {
  game_->SetEnabled(true);
  auto* target = Asteroids()[2];
  const glm::vec3 where = target->transform().position();
  TapOn(target);
  Seconds(1.2f);  // the turn
  auto* satellite = engine::SceneObject::Find("Satellite");
  const glm::vec3 up = satellite->transform().up();
  // The satellite aims with its up axis. The dot product of two unit vectors is 1 only when they
  // point the same way.
  EXPECT_NEAR(glm::dot(up, glm::normalize(where - satellite->transform().position())), 1.0f, 1e-3f);
  EXPECT_FALSE(target->IsDestroyed);
  Seconds(1.0f);  // the wait until the shot: the first launcher fires
  EXPECT_EQ(engine::SceneObject::Find("Muzzle1")->GetComponent<engine::ParticleSystem>()->playCount(), 1);
  Seconds(0.2f);
  EXPECT_TRUE(target->IsDestroyed);
  EXPECT_TRUE(target->gameObject().GetComponent<engine::Animator>()->IsTriggerSet("explode"));
  EXPECT_EQ(game_->asteroidsDestroyed, 1);
  // The order matters here: the sound machine hears of the hit before the main machine hears of
  // the success.
  const std::vector<std::string> expected{
      "VisualStateMachine 'SoundFSM': Quiet -> Turning on ROTATE_TO_TARGET",
      "VisualStateMachine 'SoundFSM': Turning -> Quiet on SHOOT_PROJECTILE_HIT",
      "VisualStateMachine 'MainFSM': Idle -> Cheer on SUCCESS"};
  EXPECT_EQ(Transitions(), expected);
  // The bolt flies at 25 units per second, is hidden on arrival, and the next launcher is current.
  Seconds(0.5f);
  EXPECT_EQ(satellite->GetComponent<LaserCycle>()->currentLaserIndex, 1);
}

TEST_F(AsteroidDefenceTest, TapsAreIgnoredUntilTheWaitAfterAHitOrAMissHasPassed) {
  game_->SetEnabled(true);
  auto asteroids = Asteroids();
  TapOn(asteroids[0]);  // frame of the tap: t0
  Seconds(3.0f);
  TapOn(asteroids[1]);  // ~3 s after: ignored
  // The 3 seconds, this one and the frames used by the taps add up to slightly more than the 4
  // second wait after the first hit.
  Seconds(1.0f);
  EXPECT_FALSE(asteroids[1]->IsDestroyed);
  TapOn(asteroids[1]);  // just past 4 s: accepted
  Seconds(2.5f);
  EXPECT_TRUE(asteroids[1]->IsDestroyed);
  EXPECT_EQ(game_->asteroidsDestroyed, 2);

  // A tap on an asteroid already exploding is ignored and starts no wait: a miss right after works.
  Seconds(2.0f);
  const float before = game_->lastShotTime;
  // The pointer was taken before the first hit, so this relies on a destroyed asteroid staying in
  // the ring as an object with its flag set.
  TapOn(asteroids[0]);
  // An unchanged lastShotTime is the evidence that the tap was ignored, as an accepted shot or a
  // miss moves it on.
  EXPECT_FLOAT_EQ(game_->lastShotTime, before);
  Tap({5.0f, 5.0f});  // into empty space
  EXPECT_GT(game_->lastShotTime, before);
  // A miss blocks taps for a shorter time than the 4 seconds after a hit.
  EXPECT_FLOAT_EQ(game_->currentWaitTime, 2.5f);
  Seconds(2.4f);
  EXPECT_EQ(Transitions().back(), "VisualStateMachine 'MainFSM': Idle -> Sigh on FAILED");
}

TEST_F(AsteroidDefenceTest, TheSeventhHitSwitchesTheGameOffUntilItIsEnabledAgain) {
  game_->SetEnabled(true);
  // The list is built once before the loop, so each of the seven asteroids is tapped exactly once.
  for (auto* asteroid : Asteroids()) {
    TapOn(asteroid);
    // Must exceed the 4 second wait after a hit, or the next tap would be ignored and the count
    // would stay below 7.
    Seconds(4.1f);
  }
  EXPECT_EQ(game_->asteroidsDestroyed, 7);
  EXPECT_FALSE(game_->isEnabled);
  // The same miss is tapped twice, first with the game off and then with it on. Only the second
  // may reach the main machine, which shows that the silence comes from the switch.
  Tap({5.0f, 5.0f});
  Seconds(3.0f);
  size_t fails = 0;
  for (const auto& t : Transitions()) fails += t.find("FAILED") != std::string::npos ? 1 : 0;
  EXPECT_EQ(fails, 0u);
  game_->SetEnabled(true);
  Tap({5.0f, 5.0f});
  Seconds(3.0f);
  EXPECT_EQ(Transitions().back(), "VisualStateMachine 'MainFSM': Idle -> Sigh on FAILED");
}

}  // namespace

namespace {

// The physics variant: four pieces around a point off the origin, kinematic until the key goes down.
class AsteroidPhysicsExplosionTest : public ScenarioTest {
 protected:
  void SetUp() override {
    ScenarioTest::SetUp();
    physics::RegisterPhysicsTypes();
    // Without gravity the only thing that can move the pieces after the key is the burst itself.
    physics::Physics::SetGravity(glm::vec3(0.0f));
    std::string piece;
    std::string pieces;
    const char* at[] = {"[0.2, 0, 0]", "[-0.2, 0, 0]", "[0, 0.2, 0]", "[0, -0.2, 0]"};
    for (int i = 0; i < 4; ++i) {
      const std::string n = std::to_string(i + 1);
      // The comma goes before every piece but the first, because JSON allows none after the last.
      if (i) pieces += ", ";
      // For i = 0 this gives the name "P1", the id "p1" and the position [0.2, 0, 0]. The ids must
      // match those listed in AsteroidPieces, and the names those looked up at the end of SetUp.
      pieces += R"({"name": "P)" + n + R"(", "id": "p)" + n + R"(", "position": )" + at[i] + R"(, "components": [
        {"type": "SphereCollider", "radius": 0.05}, {"type": "Rigidbody", "isKinematic": true, "useGravity": false},
        {"type": "Renderer"}], "children": [{"name": "Dust", "components": [{"type": "ParticleSystem", "loop": false}]}]})";
    }
    const std::string scene = R"({"objects": [
      {"name": "Rock", "id": "rock", "position": [0, 0, 1], "components": [
        {"type": "ParticleSystem", "loop": false, "duration": 0.3},
        {"type": "AsteroidPhysicsExplosion", "AsteroidExplosion": {"object": "rock", "component": "ParticleSystem"},
         "AsteroidPieces": [{"object": "p1"}, {"object": "p2"}, {"object": "p3"}, {"object": "p4"}]}],
       "children": [)" + pieces + "]}]}";
    provider_ = engine::SceneManager::AddSourceProvider([scene](const std::string& name) -> std::optional<engine::SceneSource> {
      if (name != "Rock") return std::nullopt;
      return engine::SceneSource{"scenes/Rock.scene.json", scene};
    });
    std::string error;
    ASSERT_NE(engine::SceneManager::LoadSceneNow("Rock", engine::LoadSceneMode::Single, &error), nullptr) << error;
    rock_ = engine::SceneObject::Find("Rock");
    ASSERT_NE(rock_, nullptr);
    explosion_ = rock_->GetComponent<AsteroidPhysicsExplosion>();
    for (const char* n : {"P1", "P2", "P3", "P4"}) pieces_.push_back(rock_->FindChild(n));
  }
  void TearDown() override {
    engine::SceneManager::RemoveSourceProvider(provider_);
    ScenarioTest::TearDown();
  }
  int provider_ = 0;
  engine::SceneObject* rock_ = nullptr;
  AsteroidPhysicsExplosion* explosion_ = nullptr;
  std::vector<engine::SceneObject*> pieces_;
};

TEST_F(AsteroidPhysicsExplosionTest, TheKeyBurstsThePiecesAwayFromTheOriginThenTheyVanish) {
  Frames(1);
  EXPECT_FLOAT_EQ(explosion_->force(), 2.0f);  // min = max
  for (float s : {explosion_->spin().x, explosion_->spin().y, explosion_->spin().z}) {
    EXPECT_GE(s, 0.25f);
    EXPECT_LE(s, 1.0f);
  }
  // Spinning while whole: the pieces turn with the rock and stay at rest relative to it.
  const glm::quat before = rock_->transform().rotation();
  Frames(30);
  // The absolute dot product of two unit quaternions is 1 for equal orientations, whatever their
  // signs. Below 0.9999 means a turn of more than about 1.6 degrees.
  EXPECT_LT(std::abs(glm::dot(before, rock_->transform().rotation())), 0.9999f);
  // While kinematic, the pieces follow their parent and are not moved by forces.
  for (auto* p : pieces_) EXPECT_TRUE(p->GetComponent<physics::Rigidbody>()->isKinematic);
  engine::Input::PressKey(engine::KeyCode::Alpha1);  // another key does nothing
  Frames(1);
  EXPECT_FALSE(explosion_->exploded());

  std::vector<float> distanceBefore;
  // Measured just before the key, because the spin moves the pieces: 0.2 from the centre of a rock
  // at distance 1, a piece can be anywhere from 0.8 to 1.2 from the origin.
  for (auto* p : pieces_) distanceBefore.push_back(glm::length(p->transform().position()));
  engine::Input::PressKey(engine::KeyCode::Alpha0);
  // The key is read during a frame, so the explosion shows only after this step.
  Frames(1);
  ASSERT_TRUE(explosion_->exploded());
  EXPECT_TRUE(rock_->GetComponent<engine::ParticleSystem>()->isPlaying());
  const glm::quat stopped = rock_->transform().rotation();
  Frames(30);  // half a second of flight
  EXPECT_GT(std::abs(glm::dot(stopped, rock_->transform().rotation())), 0.99999f);  // no more spin
  for (size_t i = 0; i < pieces_.size(); ++i) {
    auto* body = pieces_[i]->GetComponent<physics::Rigidbody>();
    // The burst has to release the bodies, since a kinematic one would not answer to a push.
    EXPECT_FALSE(body->isKinematic);
    // Pushed away from the scene origin (the rock sits 1 unit out, inside the radius of 2) and turning.
    EXPECT_GT(glm::length(pieces_[i]->transform().position()), distanceBefore[i] + 0.004f) << i;
    EXPECT_GT(glm::length(body->angularVelocity()), 0.1f) << i;
    // About 0.52 seconds have passed since the key, so the meshes must still be visible.
    EXPECT_TRUE(pieces_[i]->GetComponent<engine::Renderer>()->enabled());
  }
  Frames(20);  // past 0.75 s: meshes hidden, each piece's own dust plays
  for (auto* p : pieces_) {
    EXPECT_FALSE(p->GetComponent<engine::Renderer>()->enabled());
    EXPECT_TRUE(p->FindChild("Dust")->GetComponent<engine::ParticleSystem>()->isPlaying());
  }
  // Together with the 51 frames since the key this makes 191, about 3.18 seconds. The rock is due
  // to go at 0.75 + 2.5 = 3.25, so it must still be active here, and the 10 frames after that
  // carry the time to 3.35.
  Frames(140);
  EXPECT_TRUE(rock_->activeSelf());
  Frames(10);  // 2.5 s after the despawn
  EXPECT_FALSE(rock_->activeSelf());
}

TEST_F(AsteroidPhysicsExplosionTest, AKeyThatIsNoKeyIsReportedAndNothingExplodes) {
  auto* odd = engine::SceneObject::Create("Odd")->AddComponent<AsteroidPhysicsExplosion>();
  // This field is a string naming a key, not the engine's enum of the same name. It is set before
  // the first frame, in which the name is checked and reported.
  odd->KeyCode = "x";
  Frames(1);
  EXPECT_TRUE(log_.Contains("AsteroidPhysicsExplosion on 'Odd': field 'KeyCode': no key named \"x\""));
  // Both components see the same key press, so the difference between them comes from the field
  // alone.
  engine::Input::PressKey(engine::KeyCode::Alpha0);
  Frames(1);
  EXPECT_FALSE(odd->exploded());
  EXPECT_TRUE(explosion_->exploded());  // the rock listens to "0"
}

}  // namespace
