// The farm harvest's stage logic driven the way the scene drives it: the tractor's clips play on the
// real clip player, their start and end markers broadcast the stage names, and the conveyor is turned
// through the real pan recogniser with touches fed by the manual clock's frames.

#include "ScenarioTestSupport.h"

#include "animation/Animation.h"
#include "animation/AnimationClip.h"
#include "engine/Camera.h"
#include "engine/Input.h"
#include "gestures/GestureTypes.h"
#include "gestures/PanGesture.h"
#include "kit/KitTypes.h"
#include "kit/PlayAudioClipAction.h"
#include "kit/ResetAction.h"
#include "physics/BoxCollider.h"
#include "physics/Physics.h"
#include "physics/PhysicsTypes.h"
#include "physics/Rigidbody.h"
#include "scenarios/ConveyorController.h"
#include "scenarios/ConveyorEventController.h"
#include "scenarios/FarmEvents.h"
#include "scenarios/TractorController.h"
#include "scenarios/TractorEventController.h"
#include "scenarios/WheatController.h"
#include "tweening/Tweener.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

using Raziroradu::Modules::Core::PlayAudioClipAction;
using Raziroradu::Modules::Core::ResetAction;

class FarmHarvestTest : public ScenarioTest {
 protected:
  void SetUp() override {
    ScenarioTest::SetUp();
    physics::RegisterPhysicsTypes();
    gestures::RegisterGestureTypes();
    RegisterKitTypes();
    const char* names[] = {kConnecting, kParking, kDriveAway};
    for (const char* n : names) WriteClip(std::string("animations/") + n + ".clip.json", 2.0f);
    WriteClip("animations/Transport.clip.json", 3.0f);
    WriteWav("sounds/dock.wav");
    // Every broadcast name of the scenario, in the order heard.
    for (const char* n : {farm::kStartedConnecting, farm::kFinishedConnecting, farm::kStartedParking,
                          farm::kFinishedParking, farm::kStartedDriveAway, farm::kFinishedDriveAway,
                          farm::kScenarioFinished}) {
      broadcast::Broadcaster::AddListener(n, this, [this, n] { heard_.push_back(n); });
    }
  }
  static constexpr const char* kConnecting = "Connecting";
  static constexpr const char* kParking = "Parking";
  static constexpr const char* kDriveAway = "DriveAway";

  // A clip that drives the tractor forward along z by one unit per second.
  void WriteClip(const std::string& rel, float length) {
    std::filesystem::create_directories((root_ / rel).parent_path());
    std::ofstream(root_ / rel) << R"({"length": )" << length << R"(, "curves": [{"path": "", "property": "position",
      "keys": [{"time": 0, "value": [0, 0, 0]}, {"time": )" << length << R"(, "value": [0, 0, )" << length << R"(]}]}]})";
  }
  template <class A>
  std::shared_ptr<A> Load(const std::string& rel) {
    std::string error;
    auto asset = engine::AssetDatabase::Load<A>(rel, error);
    EXPECT_TRUE(asset) << error;
    return asset;
  }
  engine::SceneObject* Trigger(const char* name) {
    auto* o = engine::SceneObject::Create(name);
    o->AddComponent<physics::BoxCollider>()->isTrigger = true;
    return o;
  }
  bool ColliderOn(const engine::Ref<engine::SceneObject>& o) {
    return o->GetComponent<physics::BoxCollider>()->enabled();
  }

  std::vector<std::string> heard_;
};

TEST_F(FarmHarvestTest, StagesFollowTheClipsFromCouplingToTheFinishedBroadcast) {
  auto* tractor = engine::SceneObject::Create("Tractor");
  tractor->SetActive(false);  // built whole, then woken, as a scene is
  auto* player = tractor->AddComponent<engine::Animation>();
  player->playAutomatically = false;
  for (const char* n : {kConnecting, kParking, kDriveAway}) {
    player->clips.push_back(Load<engine::AnimationClip>(std::string("animations/") + n + ".clip.json"));
  }
  auto* events = tractor->AddComponent<TractorEventController>();
  events->connectingClip = player->clips[0];
  events->parkingClip = player->clips[1];
  events->driveAwayClip = player->clips[2];

  auto* sounds = engine::SceneObject::Create("Sounds");
  auto* dockSource = sounds->AddComponent<engine::AudioSource>();
  auto* dock = sounds->AddComponent<PlayAudioClipAction>();
  dock->clip = Load<engine::AudioClip>("sounds/dock.wav");
  dock->audioSource = dockSource;
  auto* reset = sounds->AddComponent<ResetAction>();
  reset->actions = {dock};

  auto* controller = tractor->AddComponent<TractorController>();
  controller->triggerConnecting = Trigger("TriggerConnecting");
  controller->triggerParking = Trigger("TriggerParking");
  controller->triggerDriveAway = Trigger("TriggerDriveAway");
  controller->triggerConveyor = Trigger("TriggerConveyor");
  controller->hotspotConnecting = engine::SceneObject::Create("HotspotConnecting");
  controller->hotspotParking = engine::SceneObject::Create("HotspotParking");
  controller->hotspotDriveAway = engine::SceneObject::Create("HotspotDriveAway");
  controller->hotspotConveyor = engine::SceneObject::Create("HotspotConveyor");
  controller->dockingAudioClipAction = dock;
  controller->resetAction = reset;
  auto* trailer = engine::SceneObject::Create("Trailer");
  trailer->transform().localPosition = {0, 0, -2};
  controller->trailerTransform = trailer;
  tractor->SetActive(true);
  Frames(1);

  // Enabled: coupling only.
  auto shown = [&] {
    std::string s;
    for (auto* h : {controller->hotspotConnecting.Get(), controller->hotspotParking.Get(),
                    controller->hotspotDriveAway.Get(), controller->hotspotConveyor.Get()}) {
      s += h->activeSelf() ? '1' : '0';
    }
    return s;
  };
  auto armed = [&] {
    std::string s;
    for (auto* t : {&controller->triggerConnecting, &controller->triggerParking, &controller->triggerDriveAway,
                    &controller->triggerConveyor}) {
      s += ColliderOn(*t) ? '1' : '0';
    }
    return s;
  };
  EXPECT_EQ(shown(), "1000");
  EXPECT_EQ(armed(), "1000");

  // The scene's own kit event would start the clip on the trigger; here the test does.
  ASSERT_TRUE(player->Play(kConnecting));
  Frames(1);
  EXPECT_EQ(shown(), "0000");
  EXPECT_EQ(armed(), "0000");
  Frames(1);  // the sound action plays in the delayed calls of the next frame
  EXPECT_EQ(dockSource->plays().size(), 1u);  // docking sound at the coupling's start
  Frames(2 * 60 - 1);
  EXPECT_EQ(controller->stage(), TractorController::Stage::Parking);
  EXPECT_EQ(shown(), "0100");
  EXPECT_EQ(armed(), "0100");

  ASSERT_TRUE(player->Play(kParking));
  Frames(2 * 60 + 1);
  EXPECT_EQ(controller->stage(), TractorController::Stage::Loading);
  EXPECT_EQ(shown(), "0011");  // conveyor and drive-away at once
  EXPECT_EQ(armed(), "0011");

  // A sheaf landing on the trailer bed is carried by the trailer, where it lay.
  auto* sheaf = engine::SceneObject::Create("Sheaf");
  sheaf->transform().localPosition = {1, 2, 3};
  broadcast::Broadcaster::Broadcast(farm::kParentWheatOnTractor, &sheaf->transform());
  EXPECT_EQ(sheaf->parent(), trailer);
  EXPECT_NEAR(glm::length(sheaf->transform().position() - glm::vec3(1, 2, 3)), 0.0f, 1e-5f);

  ASSERT_TRUE(player->Play(kDriveAway));
  Frames(2 * 60 + 1);
  EXPECT_EQ(shown(), "0000");
  Frames(4 * 60 - 10);
  EXPECT_NE(controller->stage(), TractorController::Stage::Finished);
  Frames(20);
  EXPECT_EQ(controller->stage(), TractorController::Stage::Finished);
  const std::vector<std::string> expected{
      farm::kStartedConnecting, farm::kFinishedConnecting, farm::kStartedParking, farm::kFinishedParking,
      farm::kStartedDriveAway,  farm::kFinishedDriveAway,  farm::kScenarioFinished};
  EXPECT_EQ(heard_, expected);

  // Re-enabling returns to coupling and runs the reset action (the docking sound stops).
  tractor->SetActive(false);
  tractor->SetActive(true);
  EXPECT_EQ(controller->stage(), TractorController::Stage::Coupling);
  EXPECT_EQ(shown(), "1000");
  EXPECT_FALSE(dockSource->isPlaying());
}

TEST_F(FarmHarvestTest, DisablingTheTractorCancelsThePendingFinish) {
  auto* controller = engine::SceneObject::Create("Tractor")->AddComponent<TractorController>();
  Frames(1);
  broadcast::Broadcaster::Broadcast(farm::kFinishedDriveAway);
  Frames(60);
  controller->SetEnabled(false);
  Frames(5 * 60);
  EXPECT_EQ(heard_, std::vector<std::string>{farm::kFinishedDriveAway});
}

TEST_F(FarmHarvestTest, MarkersAreAddedOnceEvenWhenTheSceneIsBuiltAgain) {
  auto clip = Load<engine::AnimationClip>("animations/Transport.clip.json");
  for (int i = 0; i < 2; ++i) {
    auto* o = engine::SceneObject::Create("Conveyor");
    o->SetActive(false);
    o->AddComponent<ConveyorEventController>()->transportClip = clip;
    o->SetActive(true);
  }
  ASSERT_EQ(clip->markers().size(), 2u);
  EXPECT_EQ(clip->markers()[0].operation, "OnTransportClipStarted");
  EXPECT_FLOAT_EQ(clip->markers()[1].time, 3.0f);
  EXPECT_EQ(clip->markers()[1].operation, "OnTransportClipFinished");
}

TEST_F(FarmHarvestTest, ASheafIsThrownHarderTheFasterTheBeltRuns) {
  WheatController wheat;
  struct Case {
    float speed, force;
  } cases[] = {{0.0f, 0.5f}, {10.0f, 0.5f}, {30.0f, 1.0f}, {50.0f, 1.5f}, {80.0f, 1.5f}};
  for (const auto& c : cases) EXPECT_FLOAT_EQ(wheat.ImpulseForce(c.speed), c.force) << c.speed;
}

// The conveyor stands in front of a camera; the drag collider sits at the middle of the screen.
class ConveyorDragTest : public FarmHarvestTest {
 protected:
  static constexpr int kW = 640, kH = 480;
  void SetUp() override {
    FarmHarvestTest::SetUp();
    engine::Screen::SetSize(kW, kH);
    auto* cam = engine::SceneObject::Create("Main Camera");
    cam->tag = "MainCamera";
    cam->AddComponent<engine::Camera>();
    // A belt clip that moves one slat along x by one unit per second over 3 s.
    std::ofstream(root_ / "animations/Belt.clip.json") << R"({"length": 3, "curves": [{"path": "Slat", "property": "position",
      "keys": [{"time": 0, "value": [0, 0, 0]}, {"time": 3, "value": [3, 0, 0]}]}]})";
    conveyor_ = engine::SceneObject::Create("Conveyor");
    conveyor_->SetActive(false);
    slat_ = engine::SceneObject::Create("Slat", conveyor_);
    auto* player = conveyor_->AddComponent<engine::Animation>();
    player->playAutomatically = false;
    auto* handle = engine::SceneObject::Create("Handle", conveyor_);
    handle->transform().localPosition = {0, 0, 5};
    auto* box = handle->AddComponent<physics::BoxCollider>();
    box->size = {4, 4, 0.2f};
    handle->AddComponent<gestures::PanGesture>();
    controller_ = conveyor_->AddComponent<ConveyorController>();
    controller_->conveyorAnimationComponent = player;
    controller_->conveyorClip = Load<engine::AnimationClip>("animations/Belt.clip.json");
    controller_->dragCollider = box;
    conveyor_->SetActive(true);
    Frames(1);
  }
  glm::vec2 Centre() const { return {kW / 2.0f, kH / 2.0f}; }
  // A touch that goes down at `from` degrees on a circle of `radius` px around the centre and turns by
  // `turn` degrees (negative: clockwise on screen, y up) in steps of `step` degrees, one per frame.
  void Turn(float from, float turn, float step, float radius = 60.0f, bool lift = true) {
    auto at = [&](float deg) {
      const float r = glm::radians(deg);
      return Centre() + radius * glm::vec2(std::cos(r), std::sin(r));
    };
    engine::Input::QueuePointer(engine::PointerPhase::Down, at(from));
    Frames(1);
    const int steps = static_cast<int>(std::round(std::abs(turn / step)));
    for (int i = 1; i <= steps; ++i) {
      engine::Input::QueuePointer(engine::PointerPhase::Move, at(from + turn * i / steps));
      Frames(1);
    }
    if (lift) {
      engine::Input::QueuePointer(engine::PointerPhase::Up, at(from + turn));
      Frames(1);
    }
  }
  engine::SceneObject* conveyor_ = nullptr;
  engine::SceneObject* slat_ = nullptr;
  ConveyorController* controller_ = nullptr;
};

TEST_F(ConveyorDragTest, AClockwiseQuarterTurnAdvancesTheBeltByNineTenthsOfASecond) {
  // The pan begins once the touch has moved past the slop; the turn from there counts.
  Turn(90.0f, -90.0f, 5.0f, 60.0f, false);
  EXPECT_TRUE(controller_->IsDragging);
  const float turnedAfterBegin = controller_->currentSamplePosition;
  EXPECT_NEAR(turnedAfterBegin, 0.9f, 0.15f);  // less the part of the turn spent reaching the slop
  EXPECT_NEAR(slat_->transform().localPosition.x, controller_->currentSamplePosition, 1e-4f);
  // The step per degree is exact: one more clockwise 10° step adds 0.1 s.
  const float before = controller_->currentSamplePosition;
  const float r = glm::radians(0.0f - 10.0f);
  engine::Input::QueuePointer(engine::PointerPhase::Move, Centre() + 60.0f * glm::vec2(std::cos(r), std::sin(r)));
  Frames(1);
  EXPECT_NEAR(controller_->currentSamplePosition - before, 0.1f, 1e-3f);
}

TEST_F(ConveyorDragTest, ACounterClockwiseTurnLeavesTheBeltStillEvenAfterRelease) {
  Turn(0.0f, 90.0f, 5.0f);
  EXPECT_FLOAT_EQ(controller_->currentSamplePosition, 0.0f);
  EXPECT_LT(controller_->nextDelta, 0.0f);
  Frames(90);
  EXPECT_FLOAT_EQ(controller_->currentSamplePosition, 0.0f);
  EXPECT_FALSE(controller_->IsDragging);
}

TEST_F(ConveyorDragTest, AfterAFastClockwiseStepTheBeltCoastsForOneSecondWithShrinkingSteps) {
  Turn(90.0f, -60.0f, 20.0f);  // the last step: 20° → 0.2 s
  EXPECT_FALSE(controller_->IsDragging);
  EXPECT_NEAR(controller_->nextDelta, 0.2f, 1e-3f);
  std::vector<float> steps;
  float last = controller_->currentSamplePosition;
  for (int i = 0; i < 70; ++i) {
    Frames(1);
    const float now = controller_->currentSamplePosition;
    // Past the clip's end the belt wraps to 0: that frame's step is not comparable.
    steps.push_back(now >= last ? now - last : -1.0f);
    last = now;
  }
  EXPECT_GT(steps.front(), 0.15f);
  float previous = steps.front();
  for (size_t i = 1; i < 55; ++i) {
    if (steps[i] < 0.0f) continue;
    EXPECT_LE(steps[i], previous + 1e-5f) << i;
    previous = steps[i];
  }
  for (size_t i = 62; i < steps.size(); ++i) EXPECT_FLOAT_EQ(steps[i], 0.0f) << i;  // stopped after 1 s
}

TEST_F(ConveyorDragTest, PassingTheEndOfTheBeltClipWrapsToItsStart) {
  controller_->SampleWithOffset(2.9f);
  EXPECT_NEAR(slat_->transform().localPosition.x, 2.9f, 1e-4f);
  controller_->SampleWithOffset(0.2f);
  EXPECT_FLOAT_EQ(controller_->currentSamplePosition, 0.0f);
  EXPECT_NEAR(slat_->transform().localPosition.x, 0.0f, 1e-4f);
  controller_->SampleWithOffset(-1.0f);
  EXPECT_FLOAT_EQ(controller_->currentSamplePosition, 0.0f);
}

}  // namespace

namespace {

// Belt anchors (kinematic boxes) pass through the conveyor's trigger volume and pick up sheaves.
TEST_F(FarmHarvestTest, AnchorsPickUpOneSheafAtATimeAndAtMostTenPerActivation) {
  std::filesystem::create_directories(root_ / "templates");
  std::ofstream(root_ / "templates/Sheaf.json") << R"({"name": "Sheaf", "components": [
    {"type": "BoxCollider", "isTrigger": true, "size": [0.2, 0.2, 0.2]},
    {"type": "Rigidbody", "isKinematic": true, "useGravity": false},
    {"type": "WheatController", "impulseVector": [0, 1, 1]}]})";
  auto* conveyor = engine::SceneObject::Create("Conveyor");
  conveyor->SetActive(false);
  conveyor->AddComponent<physics::BoxCollider>()->isTrigger = true;
  auto* controller = conveyor->AddComponent<ConveyorController>();
  std::string error;
  controller->wheatTemplate = engine::Template::Load("templates/Sheaf.json", error);
  ASSERT_TRUE(controller->wheatTemplate) << error;
  conveyor->SetActive(true);

  auto* anchor = engine::SceneObject::Create("Anchor");
  anchor->tag = "ConveyorAnchor";
  anchor->AddComponent<physics::BoxCollider>()->size = {0.1f, 0.1f, 0.1f};
  anchor->AddComponent<physics::Rigidbody>()->isKinematic = true;
  auto pass = [&] {  // out of the volume, in, and out again
    anchor->transform().localPosition = {0, 5, 0};
    Frames(3);
    anchor->transform().localPosition = {0, 0, 0};
    Frames(3);
    anchor->transform().localPosition = {0, 5, 0};
    Frames(3);
  };
  pass();
  ASSERT_EQ(controller->wheats.size(), 1u);
  auto* first = controller->wheats[0]->GetComponent<WheatController>();
  EXPECT_TRUE(first->isEnabled);
  EXPECT_EQ(first->gameObject().parent(), conveyor);
  EXPECT_NEAR(glm::length(first->transform().position() - anchor->transform().position()), 0.0f, 1e-4f);
  // The anchor's own collider is off while the new sheaf settles, then back after 1 s.
  EXPECT_FALSE(anchor->GetComponent<physics::BoxCollider>()->enabled());
  Frames(70);
  EXPECT_TRUE(anchor->GetComponent<physics::BoxCollider>()->enabled());
  EXPECT_FALSE(first->gameObject().GetComponent<physics::BoxCollider>()->isTrigger);

  pass();  // the first still rides: no new sheaf
  EXPECT_EQ(controller->wheats.size(), 1u);

  for (int i = 0; i < 12; ++i) {
    if (auto* last = controller->wheats.back()->GetComponent<WheatController>()) last->isEnabled = false;
    pass();
    Frames(70);
  }
  EXPECT_EQ(controller->wheats.size(), 10u);  // the eleventh arrival makes nothing

  conveyor->SetActive(false);
  Frames(1);
  EXPECT_TRUE(controller->wheats.empty());
}

}  // namespace

namespace {

// The push off the top of the belt goes along the conveyor however its page is turned: the conveyor
// stands under a page object as the app places it, and a sheaf riding it is thrown where the belt points.
TEST_F(FarmHarvestTest, ASheafIsPushedAlongTheConveyorHoweverItsPageIsTurned) {
  const glm::vec3 gravity = physics::Physics::gravity();
  physics::Physics::SetGravity(glm::vec3(0.0f));  // the throw's direction alone
  struct Case {
    const char* label;
    glm::vec3 pageEuler, conveyorEuler;
  } cases[] = {
      {"page as the scene stands", {0, 0, 0}, {0, 0, 0}},
      {"conveyor turned on an upright page", {0, 0, 0}, {0, -90, 0}},
      {"page turned half round", {0, 180, 0}, {0, -90, 0}},
      {"page lying tilted and turned", {90, 0, 180}, {0, -90, 0}},
  };
  const glm::vec3 impulse{0.0f, 0.2f, 1.0f};
  for (const auto& c : cases) {
    auto* page = engine::SceneObject::Create("Page");
    page->transform().SetLocalEulerAngles(c.pageEuler);
    auto* conveyor = engine::SceneObject::Create("Conveyor", page);
    conveyor->transform().localPosition = {0.3f, 0.0f, 0.0f};
    conveyor->transform().SetLocalEulerAngles(c.conveyorEuler);
    auto* anchor = engine::SceneObject::Create("Anchor", conveyor);
    anchor->transform().localPosition = {0.0f, 0.0f, -2.0f};
    auto* end = engine::SceneObject::Create("End", conveyor);
    end->tag = "ConveyorEnd";
    end->AddComponent<physics::BoxCollider>()->isTrigger = true;
    auto* sheaf = engine::SceneObject::Create("Sheaf");
    sheaf->AddComponent<physics::BoxCollider>()->isTrigger = true;
    auto* body = sheaf->AddComponent<physics::Rigidbody>();
    body->isKinematic = true;
    body->useGravity = false;
    auto* wheat = sheaf->AddComponent<WheatController>();
    wheat->impulseVector = impulse;
    wheat->SetParent(conveyor->transform(), *anchor);
    Frames(2);
    ASSERT_TRUE(wheat->isEnabled) << c.label;
    anchor->transform().localPosition = glm::vec3(0.0f);  // the belt carries it into the top's trigger
    Frames(3);
    ASSERT_FALSE(wheat->isEnabled) << c.label << ": not thrown";
    const glm::vec3 along = conveyor->transform().rotation() * glm::normalize(impulse);
    const glm::vec3 v = body->velocity();
    ASSERT_GT(glm::length(v), 0.0f) << c.label;
    EXPECT_GT(glm::dot(glm::normalize(v), along), 0.999f) << c.label;
    EXPECT_NEAR(glm::length(v), glm::length(impulse) * wheat->ImpulseForce(wheat->velocity), 0.02f) << c.label;
    engine::SceneObject::Destroy(page);  // the sheaf rides under it
    Frames(1);
  }
  physics::Physics::SetGravity(gravity);
}

}  // namespace
