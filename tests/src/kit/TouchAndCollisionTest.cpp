// Touch events on real gesture recognisers and the collision knock on the real physics world.

#include "KitTestHost.h"
#include "engine/Camera.h"
#include "engine/Input.h"
#include "gestures/GestureInput.h"
#include "gestures/PressGesture.h"
#include "gestures/ReleaseGesture.h"
#include "gestures/TapGesture.h"
#include "kit/PlayAudioClipOnCollision.h"
#include "kit/PressEvent.h"
#include "kit/ReleaseEvent.h"
#include "kit/TapEvent.h"
#include "kit/TouchEvent.h"
#include "physics/BoxCollider.h"
#include "physics/Physics.h"
#include "physics/Rigidbody.h"
#include "physics/SphereCollider.h"

namespace kittest {
namespace {

// Feeds pointer phases and physics contacts to the engine frame by frame and counts what the
// listening components do. In the touch tests a model carries four event components, each leading
// to its own ProbeAction, and the tests compare the executed counts. The collision tests drop a
// ball for a real contact, or call the component directly. Physics and gesture state is reached
// through static calls and not owned by a fixture, so it is reset before and after each test that
// uses it.
constexpr glm::vec2 kCentre{400.0f, 300.0f};

class TouchTest : public KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    physics::Physics::Reset();
    gestures::GestureInput::Reset();
    // With this size kCentre is the middle of the screen, where the pointer meets the model.
    engine::Screen::SetSize(800, 600);
    auto* cam = engine::SceneObject::Create("Camera");
    cam->tag = "MainCamera";
    cam->transform().SetPosition({0, 0, -10});
    Add<engine::Camera>(cam);
    model_ = engine::SceneObject::Create("Model");
    // An event component added to an active object looks for its recogniser at once, as the Bare
    // test shows. Keeping the model inactive lets the recognisers, events and probes all be in
    // place before any of them wakes.
    model_->SetActive(false);
    Add<physics::BoxCollider>(model_)->size = glm::vec3(2.0f);
    Add<gestures::TapGesture>(model_);
    Add<gestures::PressGesture>(model_);
    Add<gestures::ReleaseGesture>(model_);
    tap_ = WithProbe(Add<TapEvent>(model_));
    touch_ = WithProbe(Add<TouchEvent>(model_));
    press_ = WithProbe(Add<PressEvent>(model_));
    release_ = WithProbe(Add<ReleaseEvent>(model_));
    model_->SetActive(true);
    Frames(1);
  }
  void TearDown() override {
    KitTest::TearDown();
    physics::Physics::Reset();
    gestures::GestureInput::Reset();
  }
  // Each event gets a probe on an object of its own, so the counts of the four events cannot mix.
  template <class E>
  ProbeAction* WithProbe(E* e) {
    auto* p = Add<ProbeAction>(engine::SceneObject::Create("Probe"));
    e->actions.emplace_back(p);
    return p;
  }
  // Steps one frame per queued phase, so a Down and the following Up are handled in separate
  // frames.
  void Pointer(engine::PointerPhase phase, glm::vec2 at) {
    engine::Input::QueuePointer(phase, at);
    engine::Engine::StepFrames(1, 1.0 / 60.0);
  }
  std::vector<int> Counts() const { return {tap_->executed, touch_->executed, press_->executed, release_->executed}; }

  engine::SceneObject* model_ = nullptr;
  ProbeAction *tap_ = nullptr, *touch_ = nullptr, *press_ = nullptr, *release_ = nullptr;
};

TEST_F(TouchTest, ARecognisedTapFiresTapAndTouchOncePressAtDownReleaseAtUp) {
  Pointer(engine::PointerPhase::Down, kCentre);
  EXPECT_EQ(Counts(), (std::vector<int>{0, 0, 1, 0}));
  Pointer(engine::PointerPhase::Up, kCentre);
  EXPECT_EQ(Counts(), (std::vector<int>{1, 1, 1, 1}));
  // Idle frames after the Up would show an event that goes on firing once the pointer is gone.
  Frames(3);
  EXPECT_EQ(Counts(), (std::vector<int>{1, 1, 1, 1}));
}

TEST_F(TouchTest, AFailedTapDoesNotFireTheTapEvent) {
  Pointer(engine::PointerPhase::Down, kCentre);
  Pointer(engine::PointerPhase::Move, kCentre + glm::vec2(60, 0));  // beyond the slop, still on the box
  Pointer(engine::PointerPhase::Up, kCentre + glm::vec2(60, 0));
  EXPECT_EQ(tap_->executed, 0);
  EXPECT_EQ(touch_->executed, 0);
  // The press belongs to the Down, so it has counted before the move spoils the tap.
  EXPECT_EQ(press_->executed, 1);
}

TEST_F(TouchTest, ADisabledEventNeverFiresAndTapsBesideTheModelReachNothing) {
  // Only the event is disabled. The TapGesture keeps recognising, which is why the TouchEvent
  // still counts the same tap.
  model_->GetComponent<TapEvent>()->SetEnabled(false);
  Pointer(engine::PointerPhase::Down, kCentre);
  Pointer(engine::PointerPhase::Up, kCentre);
  EXPECT_EQ(tap_->executed, 0);
  EXPECT_EQ(touch_->executed, 1);
  Pointer(engine::PointerPhase::Down, {20, 20});
  Pointer(engine::PointerPhase::Up, {20, 20});
  EXPECT_EQ(touch_->executed, 1);
}

TEST_F(TouchTest, WithoutItsRecogniserATouchEventSaysSoOnce) {
  // The object is active while the components are added, so the messages are expected without
  // stepping a frame.
  auto* bare = engine::SceneObject::Create("Bare");
  Add<TapEvent>(bare);
  Add<PressEvent>(bare);
  EXPECT_TRUE(log_.Contains("TapEvent on 'Bare': no TapGesture on its object; it cannot fire"));
  EXPECT_TRUE(log_.Contains("PressEvent on 'Bare': no PressGesture on its object; it cannot fire"));
}

class CollisionTest : public KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    physics::Physics::Reset();
  }
  void TearDown() override {
    KitTest::TearDown();
    physics::Physics::Reset();
  }
};

TEST_F(CollisionTest, EveryContactThatBeginsPlaysByItsImpactSpeed) {
  auto* floor = engine::SceneObject::Create("Floor");
  Add<physics::BoxCollider>(floor)->size = glm::vec3(20, 1, 20);
  auto* ball = engine::SceneObject::Create("Ball");
  ball->SetActive(false);
  ball->transform().SetPosition({0, 3, 0});
  Add<physics::SphereCollider>(ball);
  Add<physics::Rigidbody>(ball);
  auto* source = Add<engine::AudioSource>(ball);
  auto* knock = Add<PlayAudioClipOnCollision>(ball);
  knock->audioClip = Load<engine::AudioClip>("sounds/Beep.wav");
  knock->minCollisionForce = 1.0f;
  knock->maxCollisionForce = 100.0f;
  ball->SetActive(true);
  // No source was assigned to the component. It finds the one on its own object and hands it the
  // clip on activation.
  EXPECT_EQ(source->clip, knock->audioClip);
  // Gives up after 300 frames, or 5 seconds; the assertion on the next line then fails.
  engine::Engine::StepUntil([&] { return !source->plays().empty(); }, 300, 1.0 / 60.0);
  ASSERT_EQ(source->plays().size(), 1u);
  // About 6 units a second after falling 2.5: a little above the minimum of the range.
  EXPECT_GT(source->volume, 0.02f);
  EXPECT_LT(source->volume, 0.1f);

  struct Case {
    float speed, volume;
  } cases[] = {{0.5f, 0.0f}, {1.0f, 0.0f}, {50.5f, 0.5f}, {100.0f, 1.0f}, {250.0f, 1.0f}};
  // Volume rises linearly between the two forces and is clamped outside them: (50.5 - 1) / (100 -
  // 1) = 0.5, while 0.5 gives 0 and 250 gives 1.
  for (const auto& c : cases) EXPECT_NEAR(knock->VolumeFor(c.speed), c.volume, 1e-5f) << c.speed;
}

TEST_F(CollisionTest, WithoutASourceItSaysSoAndPlaysNothing) {
  auto* o = engine::SceneObject::Create("Mute");
  Add<PlayAudioClipOnCollision>(o);
  EXPECT_TRUE(log_.Contains(
      "PlayAudioClipOnCollision on 'Mute': field 'audioSource': no audio source given or found; collisions play nothing"));
  // Calls the handler directly with an empty collision, so the path without a source runs and has
  // to return.
  o->GetComponent<PlayAudioClipOnCollision>()->OnCollisionEnter(physics::Collision{});
}

}  // namespace
}  // namespace kittest
