// The small games: the mountain rescue's timing tap through the real tap recogniser, paint decals
// placed by real ray casts, and the catapult turned by pointer drags.

#include "ScenarioTestSupport.h"

#include "animation/AnimationClip.h"
#include "engine/AudioSource.h"
#include "engine/Camera.h"
#include "engine/Input.h"
#include "engine/SceneLoader.h"
#include "gestures/GestureTypes.h"
#include "gestures/TapGesture.h"
#include "physics/BoxCollider.h"
#include "physics/Physics.h"
#include "physics/PhysicsTypes.h"
#include "scenarios/DecalController.h"
#include "scenarios/KatapultRotator.h"
#include "scenarios/MountainRescueController.h"
#include "visualfsm/VisualFsmTypes.h"

#include <glm/gtc/quaternion.hpp>

#include <set>

namespace {

// Whole small games are played by queuing pointer events at pixels computed from world positions
// and then stepping frames, so input passes through the camera, the ray casts and the gesture
// recogniser. The base fixture sets up a fixed screen size, a main camera and a clean input state,
// and resets the input again afterwards. The rescue fixture adds an animated indicator, a hotspot
// and a state machine whose current state tells how a tap ended. Timing matters throughout: waits
// are chosen just below or above the games' intervals of two and four seconds.
class MiniGamesTest : public ScenarioTest {
 protected:
  void SetUp() override {
    ScenarioTest::SetUp();
    physics::RegisterPhysicsTypes();
    gestures::RegisterGestureTypes();
    visualfsm::RegisterVisualFsmTypes();
    // Pixel positions depend on the screen size, so it is fixed before anything is projected.
    engine::Screen::SetSize(800, 600);
    engine::Input::Reset();
    auto* cam = engine::SceneObject::Create("Main Camera");
    cam->tag = "MainCamera";
    cam->transform().localPosition = {0, 0, -10};
    cam->AddComponent<engine::Camera>()->fieldOfView = 40.0f;
    // The tests write templates with ofstream, which would fail if this folder did not exist.
    std::filesystem::create_directories(root_ / "templates");
  }
  void TearDown() override {
    engine::Input::Reset();
    ScenarioTest::TearDown();
  }
  // The depth is dropped and pixels are kept. A camera tagged MainCamera has to exist.
  glm::vec2 Screen(const glm::vec3& world) const { return glm::vec2(engine::Camera::main()->WorldToScreenPoint(world)); }
  // Press and release fall in separate frames, so a tap takes two frames, during which a running
  // sweep moves on.
  void TapAt(const glm::vec3& world) {
    engine::Input::QueuePointer(engine::PointerPhase::Down, Screen(world));
    Frames(1);
    engine::Input::QueuePointer(engine::PointerPhase::Up, Screen(world));
    Frames(1);
  }
};

// The rescue game with its view, a hotspot to tap and a state machine that records the outcome.
class MountainRescueTest : public MiniGamesTest {
 protected:
  void SetUp() override {
    MiniGamesTest::SetUp();
    // The indicator sweeps from -1 to 1 in 2 s and back.
    std::ofstream(root_ / "animations/Sweep.clip.json") << R"({"length": 4, "loop": true, "curves": [{"path": "Indicator",
      "property": "position", "keys": [{"time": 0, "value": [-1, 0, 0]}, {"time": 2, "value": [1, 0, 0]},
      {"time": 4, "value": [-1, 0, 0]}]}]})";
    // Still has no clip. The indicator moves only in the state named Indicator, which has to be
    // playing for the sweep to run.
    std::ofstream(root_ / "animations/Slider.controller.json") << R"({"parameters": [],
      "layers": [{"name": "Base", "states": [{"name": "Still"}, {"name": "Indicator", "clip": "animations/Sweep.clip.json"}]}]})";
    // The two failures go back to Waiting after 4 seconds, so another round can be played. Rescued
    // has no way out, so that result stays readable.
    std::ofstream(root_ / "templates/Outcome.json") << R"({"name": "Outcome", "components": [{"type": "VisualStateMachine",
      "logTransitions": true, "states": [{"name": "Waiting", "transitions": [{"event": "RESCUED", "to": "Rescued"},
        {"event": "FAILED_1", "to": "Fell"}, {"event": "FAILED_2", "to": "Slipped"}]},
      {"name": "Rescued"}, {"name": "Fell", "transitions": [{"after": 4, "to": "Waiting"}]},
      {"name": "Slipped", "transitions": [{"after": 4, "to": "Waiting"}]}]}]})";
    std::string error;
    auto outcome = engine::Template::Load("templates/Outcome.json", error);
    ASSERT_TRUE(outcome) << error;
    fsm_ = outcome->Instantiate()->GetComponent<visualfsm::VisualStateMachine>();

    viewObject_ = engine::SceneObject::Create("RescueView");
    // The name must match the path in the clip's curve, and the object must sit below the one with
    // the animator, or the curve finds nothing to move.
    indicator_ = engine::SceneObject::Create("Indicator", viewObject_);
    auto* animator = viewObject_->AddComponent<engine::Animator>();
    animator->controller = engine::AssetDatabase::Load<engine::AnimatorController>("animations/Slider.controller.json", error);
    ASSERT_TRUE(animator->controller) << error;
    view_ = viewObject_->AddComponent<MountainRescueView>();
    view_->indicatorAnimator = animator;
    view_->indicator = indicator_;

    hotspot_ = engine::SceneObject::Create("Hotspot");
    // The tap is found by a ray against this collider, which is centred on the origin in front of
    // the camera. Tapping the hotspot's position therefore hits it.
    hotspot_->AddComponent<physics::BoxCollider>()->size = {2, 2, 0.2f};
    auto* tap = hotspot_->AddComponent<gestures::TapGesture>();

    holder_ = engine::SceneObject::Create("Rescue");
    // The controller is added to an inactive object so that its view, hotspot and state machine
    // are set before it is enabled. The view is hidden as well, so that it is the controller that
    // shows it.
    holder_->SetActive(false);
    controller_ = holder_->AddComponent<MountainRescueController>();
    controller_->view = view_;
    controller_->hotspot = tap;
    controller_->stateMachine = fsm_;
    viewObject_->SetActive(false);
    holder_->SetActive(true);  // shows the view and starts the sweep
    Frames(1);
  }
  float Indicator() const { return indicator_->transform().localPosition.x; }
  // Steps until the sweep has passed the value going right.
  void SweepTo(float value) {
    // The cap of 600 frames is 10 seconds, or two and a half sweeps, and keeps a paused indicator
    // from looping forever. If the indicator is already past the value, even on its way back left,
    // no frame is run.
    for (int i = 0; i < 600 && Indicator() < value; ++i) Frames(1);
  }

  visualfsm::VisualStateMachine* fsm_ = nullptr;
  engine::SceneObject* viewObject_ = nullptr;
  engine::SceneObject* indicator_ = nullptr;
  engine::SceneObject* hotspot_ = nullptr;
  engine::SceneObject* holder_ = nullptr;
  MountainRescueView* view_ = nullptr;
  MountainRescueController* controller_ = nullptr;
};

TEST_F(MountainRescueTest, OnlyValuesStrictlyInsideAQuarterOfTheMiddleRescue) {
  struct Case {
    float value;
    bool rescued;
  } cases[] = {{0.0f, true}, {0.2f, true}, {-0.2f, true}, {0.2499f, true}, {0.25f, false}, {-0.25f, false}, {0.9f, false}};
  for (const Case& c : cases) EXPECT_EQ(MountainRescueController::IsRescue(c.value), c.rescued) << c.value;

  // The same at the game: the indicator stopped at 0.25 fails, at 0.2 it rescues.
  EXPECT_TRUE(viewObject_->activeSelf());
  // The position is set by hand and the handler called directly, with no frame between them in
  // which the running animation could overwrite the value.
  indicator_->transform().localPosition.x = 0.25f;
  controller_->OnHotspotTapped();
  // Which of the two failures comes up is random, so the check is that the state is neither the
  // start nor the success.
  EXPECT_NE(fsm_->currentState(), "Rescued");
  EXPECT_NE(fsm_->currentState(), "Waiting");
  // Just over the 4 seconds after which the state machine returns to Waiting and the view resumes.
  Seconds(4.1f);  // the sweep starts again
  EXPECT_FALSE(view_->paused());
  EXPECT_EQ(fsm_->currentState(), "Waiting");
  indicator_->transform().localPosition.x = 0.2f;
  controller_->OnHotspotTapped();
  EXPECT_EQ(fsm_->currentState(), "Rescued");
}

TEST_F(MountainRescueTest, ATapInTheMiddleRescuesAndTheViewHidesFourSecondsLater) {
  // The tap's two frames carry the indicator a few hundredths further, still well inside the 0.25
  // limit.
  SweepTo(-0.05f);
  TapAt(hotspot_->transform().position());
  EXPECT_TRUE(view_->paused());
  EXPECT_EQ(fsm_->currentState(), "Rescued");
  const float stopped = Indicator();
  EXPECT_LT(std::abs(stopped), 0.25f);
  Seconds(1.0f);
  EXPECT_FLOAT_EQ(Indicator(), stopped);  // paused
  TapAt(hotspot_->transform().position());  // ignored while the result shows
  // About 3.9 seconds have now passed since the first tap, and the next 0.2 go past 4. Had the
  // second tap started the wait again, the view would still be showing at the end.
  Seconds(2.9f);
  EXPECT_TRUE(viewObject_->activeSelf());
  Seconds(0.2f);
  EXPECT_FALSE(viewObject_->activeSelf());
}

TEST_F(MountainRescueTest, MissedTapsFailEitherWayAtEqualOddsAndTheSweepRestarts) {
  std::set<std::string> outcomes;
  for (int round = 0; round < 12; ++round) {
    // Near -0.7 the tap is a clear miss, even after the two frames it takes.
    SweepTo(-0.7f);
    TapAt(hotspot_->transform().position());
    ASSERT_TRUE(view_->paused()) << round;
    outcomes.insert(fsm_->currentState());
    // The result shows for 4 seconds, so the sweep has been running for only about 0.1 s and is
    // still left of -0.7. The next SweepTo therefore starts on the way right, and the state
    // machine is back in Waiting to take another event.
    Seconds(4.1f);
    EXPECT_FALSE(view_->paused());
    EXPECT_LT(Indicator(), -0.7f);  // back at the start of the sweep
  }
  // The set keeps each outcome once, so both failures must have come up within the 12 rounds and
  // nothing else may have.
  EXPECT_EQ(outcomes, (std::set<std::string>{"Fell", "Slipped"}));

  holder_->SetActive(false);  // disabling hides and pauses
  EXPECT_FALSE(viewObject_->activeSelf());
  EXPECT_TRUE(view_->paused());
}

TEST_F(MiniGamesTest, HeldTouchesPaintShuffledDecalsOnTheHouseOnlyEveryTwoSeconds) {
  WriteWav("sounds/beep.wav");
  for (int i = 0; i < 3; ++i) {
    // The templates differ in name, which later shows whether two placed decals are different
    // ones.
    std::ofstream(root_ / ("templates/Decal" + std::to_string(i) + ".json")) << R"({"name": "Decal)" << i << R"("})";
  }
  auto* house = engine::SceneObject::Create("House");
  auto* wall = house->AddComponent<physics::BoxCollider>();
  wall->size = {6, 6, 1};  // its front face at z = -0.5, facing the camera
  auto* shed = engine::SceneObject::Create("Shed");
  shed->transform().localPosition = {5, 0, -2};
  shed->AddComponent<physics::BoxCollider>()->size = {1, 1, 1};
  auto* painter = engine::SceneObject::Create("Painter");
  // Kept inactive until the collider, the decals and the sound are set, since enabling is what
  // shuffles the list.
  painter->SetActive(false);
  auto* decals = painter->AddComponent<DecalController>();
  decals->houseCollider = wall;
  std::string error;
  for (int i = 0; i < 3; ++i) {
    decals->decals.push_back(engine::Template::Load("templates/Decal" + std::to_string(i) + ".json", error));
    ASSERT_TRUE(decals->decals.back()) << error;
  }
  auto* sound = painter->AddComponent<engine::AudioSource>();
  sound->clip = engine::AssetDatabase::Load<engine::AudioClip>("sounds/beep.wav", error);
  decals->decalSound = sound;
  painter->SetActive(true);
  Frames(1);

  // A point on the wall's front face, away from its centre, so that the placement has to follow
  // the ray.
  const glm::vec3 aim(1, 1, -0.5f);
  engine::Input::QueuePointer(engine::PointerPhase::Down, Screen(aim));
  Frames(1);
  // The first decal comes with the press itself, without waiting out the interval.
  ASSERT_EQ(decals->placed().size(), 1u);
  Seconds(1.9f);  // held, but too soon for a second one
  EXPECT_EQ(decals->placed().size(), 1u);
  Seconds(0.2f);
  ASSERT_EQ(decals->placed().size(), 2u);
  engine::Input::QueuePointer(engine::PointerPhase::Up, Screen(aim));
  Frames(1);
  Seconds(3.0f);
  EXPECT_EQ(decals->placed().size(), 2u);  // released: nothing more

  // Each lies on the wall, lifted by 0.004 per decal, facing along the wall's normal (towards -z),
  // twisted by at most 15°.
  std::set<std::string> names;
  for (size_t i = 0; i < decals->placed().size(); ++i) {
    engine::SceneObject* d = decals->placed()[i].Get();
    ASSERT_NE(d, nullptr);
    names.insert(d->name());
    const glm::vec3 p = d->transform().position();
    // The first lies at z = -0.504 and the second at -0.508, so a later decal is nearer to the
    // camera than the one below it.
    EXPECT_NEAR(p.z, -0.5f - 0.004f * static_cast<float>(i + 1), 1e-4f) << i;
    EXPECT_NEAR(p.x, 1.0f, 1e-3f);
    EXPECT_GT(glm::dot(d->transform().forward(), glm::vec3(0, 0, -1)), 0.999f);
    // The twist is the angle between the decal's up and the world's up. Rounding can push the dot
    // product slightly past 1, where acos gives NaN, hence the clamp.
    const float twist = glm::degrees(std::acos(std::clamp(glm::dot(d->transform().up(), glm::vec3(0, 1, 0)), -1.0f, 1.0f)));
    EXPECT_LE(twist, 15.01f);
  }
  EXPECT_EQ(names.size(), 2u);  // two different ones
  EXPECT_EQ(sound->plays().size(), 2u);

  // The shed is not the house: no decal.
  Seconds(2.0f);
  // This point is on the shed's front face. More than two seconds have passed since the last
  // decal, so the refusal comes from what was hit and not from the interval.
  EXPECT_FALSE(decals->TryPlace(Screen({5, 0, -2.5f})));
  // The third decal is the last one left; after it, the list is used up.
  EXPECT_TRUE(decals->TryPlace(Screen({-1, -1, -0.5f})));
  // The interval is waited out again, so the refusal that follows can only be due to the empty
  // list.
  Seconds(2.1f);
  EXPECT_FALSE(decals->TryPlace(Screen({-1, 1, -0.5f})));
  EXPECT_EQ(decals->placed().size(), 3u);

  // Enabling again after use removes the old ones and shuffles anew.
  const engine::Ref<engine::SceneObject> first = decals->placed()[0];
  painter->SetActive(false);
  painter->SetActive(true);
  Frames(1);
  EXPECT_TRUE(decals->placed().empty());
  EXPECT_FALSE(first);
  EXPECT_TRUE(decals->TryPlace(Screen(aim)));
}

TEST_F(MiniGamesTest, TheCatapultTurnsByTheDragsHorizontalPixelsOnlyWhileEnabled) {
  auto* catapult = engine::SceneObject::Create("Catapult");
  catapult->transform().SetLocalEulerAngles({0, 30, 0});
  auto* rotator = catapult->AddComponent<KatapultRotator>();
  Frames(1);
  engine::Input::QueuePointer(engine::PointerPhase::Down, {100, 100});
  // The vertical distance of 200 pixels is deliberately large, as in the later moves, so that any
  // influence of it would show.
  engine::Input::QueuePointer(engine::PointerPhase::Move, {140, 300});
  Frames(1);
  EXPECT_NEAR(catapult->transform().localEulerAngles().y, 30.0f, 1e-3f);  // not enabled yet
  engine::Input::QueuePointer(engine::PointerPhase::Up, {140, 300});
  Frames(1);

  catapult->SendMessage("SetDragEnabled");
  engine::Input::QueuePointer(engine::PointerPhase::Down, {100, 100});
  Frames(1);
  engine::Input::QueuePointer(engine::PointerPhase::Move, {125, 400});
  Frames(1);
  // One pixel is one degree: 125 - 100 = 25, and 30 + 25 = 55.
  EXPECT_NEAR(catapult->transform().localEulerAngles().y, 55.0f, 1e-3f);
  engine::Input::QueuePointer(engine::PointerPhase::Move, {80, 100});
  Frames(1);
  // 80 is 20 pixels left of the press at 100, so the angle is 30 - 20 = 10.
  EXPECT_NEAR(catapult->transform().localEulerAngles().y, 10.0f, 1e-3f);
  engine::Input::QueuePointer(engine::PointerPhase::Up, {80, 100});
  Frames(1);
  // A new drag starts from where the last one left it.
  engine::Input::QueuePointer(engine::PointerPhase::Down, {300, 100});
  engine::Input::QueuePointer(engine::PointerPhase::Move, {310, 100});
  Frames(1);
  // The press is at 300, far from the last release at 80, yet only the 10 pixels moved since the
  // press count: 10 + 10 = 20.
  EXPECT_NEAR(catapult->transform().localEulerAngles().y, 20.0f, 1e-3f);
  // Disabled in the middle of a drag, with the pointer still down, so the 90 pixels that follow
  // must not turn it.
  rotator->SetDragDisabled();
  engine::Input::QueuePointer(engine::PointerPhase::Move, {400, 100});
  Frames(1);
  EXPECT_NEAR(catapult->transform().localEulerAngles().y, 20.0f, 1e-3f);
  EXPECT_NEAR(catapult->transform().localEulerAngles().x, 0.0f, 1e-3f);

  // Far round, past the back: from 20° by 170 pixels to 190°.
  engine::Input::QueuePointer(engine::PointerPhase::Up, {400, 100});
  Frames(1);
  rotator->SetDragEnabled();
  engine::Input::QueuePointer(engine::PointerPhase::Down, {0, 100});
  engine::Input::QueuePointer(engine::PointerPhase::Move, {170, 100});
  Frames(1);
  // The direction is compared instead of the Euler angles, because the same rotation can be read
  // back as other angles, such as -170 for 190. For a turn by a about y, forward is (sin a, 0, cos
  // a), here about (-0.174, 0, -0.985).
  const glm::vec3 ahead = catapult->transform().forward();
  EXPECT_NEAR(ahead.x, std::sin(glm::radians(190.0f)), 1e-4f);
  EXPECT_NEAR(ahead.z, std::cos(glm::radians(190.0f)), 1e-4f);
  EXPECT_NEAR(ahead.y, 0.0f, 1e-4f);
}

}  // namespace
