/*
 * Checks how the ClickHotspot component answers clicks and keys. The fixture builds a camera and
 * three pins in a row, each with a collider on the pin and an animator on a child, and hands them
 * to the tool. Clicks are given as world points, projected to the screen and queued as pointer
 * input. One stepped frame lets the tool react, and the tests then read the triggers and bools
 * left on the animators.
 */
#include "ar/ClickHotspot.h"

#include "animation/Animator.h"
#include "animation/AnimatorController.h"
#include "engine/Application.h"
#include "engine/Camera.h"
#include "engine/Engine.h"
#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/SceneManager.h"
#include "engine/SceneObject.h"
#include "physics/BoxCollider.h"
#include "physics/Physics.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Parameters only: nothing consumes a trigger, so the test can see which were set.
constexpr const char* kPinController = R"({
  "parameters": [
    {"name": "activate_primary", "type": "trigger"},
    {"name": "activate_secondary", "type": "trigger"},
    {"name": "isLoading", "type": "bool", "default": false}
  ],
  "layers": [{"name": "Base", "defaultState": "Idle", "states": [{"name": "Idle"}]}]
})";

class ClickHotspotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Log::SetTerminalEnabled(false);
    engine::Engine::Reset();
    engine::Application::ResetForTests();
    physics::Physics::Reset();
    engine::Engine::SetClock(std::make_shared<engine::ManualClock>());
    engine::Screen::SetSize(800, 600);
    engine::SceneManager::CreateScene("Preview");
    controller_ = engine::AnimatorController::FromText(kPinController, "Pin.controller.json");

    auto* camObject = engine::SceneObject::Create("Camera");
    camObject->transform().SetPosition({0, 0, -10});
    camera_ = camObject->AddComponent<engine::Camera>();
    // Three pins side by side; their colliders sit on the pin objects, their animators below them.
    const char* names[] = {"GamePin", "ArPin", "MoviePin"};
    // Pins land at x = -3, 0 and 3, so index 0 is gamePin, 1 is arPin and 2 is moviePin; the
    // expected trigger strings use this order.
    for (int i = 0; i < 3; ++i) {
      auto* pin = engine::SceneObject::Create(names[i]);
      pin->transform().SetPosition({(i - 1) * 3.0f, 0, 0});
      pin->AddComponent<physics::BoxCollider>();
      auto* look = engine::SceneObject::Create("Look", pin);
      animators_[i] = look->AddComponent<engine::Animator>();
      animators_[i]->controller = controller_;
      pins_[i] = pin;
    }
    auto* tool = engine::SceneObject::Create("Tool");
    tool_ = tool->AddComponent<ClickHotspot>();
    tool_->mainCam = camera_;
    tool_->gamePin = pins_[0];
    tool_->arPin = pins_[1];
    tool_->moviePin = pins_[2];
    engine::Engine::StepFrames(1, 1.0 / 60);
  }
  void TearDown() override {
    engine::Engine::Reset();
    physics::Physics::Reset();
  }

  // Down and up are queued together and handled by a single stepped frame. The world point goes
  // through the camera, so the result depends on the camera position and the screen size set in
  // SetUp.
  void ClickOn(const glm::vec3& world) {
    const glm::vec3 screen = camera_->WorldToScreenPoint(world);
    engine::Input::QueuePointer(engine::PointerPhase::Down, {screen.x, screen.y});
    engine::Input::QueuePointer(engine::PointerPhase::Up, {screen.x, screen.y});
    engine::Engine::StepFrames(1, 1.0 / 60);
  }
  // Gives one character per pin in index order: P for primary, s for secondary, - for neither.
  // Primary is tested first, so a pin with both triggers set reads as P.
  std::string Triggers() const {
    std::string out;
    for (engine::Animator* a : animators_) {
      out += a->IsTriggerSet("activate_primary") ? "P" : a->IsTriggerSet("activate_secondary") ? "s" : "-";
    }
    return out;
  }
  // Set triggers stay set, so a second click in the same test needs this first or its result would
  // mix with the one before.
  void ClearTriggers() {
    for (engine::Animator* a : animators_) {
      a->ResetTrigger("activate_primary");
      a->ResetTrigger("activate_secondary");
    }
  }

  std::shared_ptr<engine::AnimatorController> controller_;
  engine::Camera* camera_ = nullptr;
  engine::SceneObject* pins_[3] = {};
  engine::Animator* animators_[3] = {};
  ClickHotspot* tool_ = nullptr;
  engine::LogCapture log_;
};

TEST_F(ClickHotspotTest, AClickOnAPinMakesItPrimaryAndTheOthersSecondary) {
  ASSERT_FALSE(animators_[0]->isInert()) << (log_.Texts().empty() ? "" : log_.Texts().front());
  ClickOn({3, 0, 0});
  EXPECT_EQ(Triggers(), "ssP");
  ClearTriggers();
  ClickOn({-3, 0, 0});
  EXPECT_EQ(Triggers(), "Pss");
}

TEST_F(ClickHotspotTest, MissesFarHitsAndOtherCollidersChangeNothing) {
  ClickOn({0, 3, 0});  // empty space
  EXPECT_EQ(Triggers(), "---");
  auto* other = engine::SceneObject::Create("Table");
  other->transform().SetPosition({0, -3, 0});
  other->AddComponent<physics::BoxCollider>();
  ClickOn({0, -3, 0});  // a collider that is no pin
  EXPECT_EQ(Triggers(), "---");
  // The camera stands at z = -10, so a depth of 5 ends before the pins and the click counts as a
  // miss; 50 reaches them.
  tool_->rayCastDepth = 5.0f;  // the pins are 9.5 away
  ClickOn({0, 0, 0});
  EXPECT_EQ(Triggers(), "---");
  tool_->rayCastDepth = 50.0f;
  ClickOn({0, 0, 0});
  EXPECT_EQ(Triggers(), "sPs");
}

TEST_F(ClickHotspotTest, SpaceFlipsTheLoadingStateAndEscapeQuits) {
  engine::Input::PressKey(engine::KeyCode::Space);
  engine::Engine::StepFrames(1, 1.0 / 60);
  EXPECT_TRUE(tool_->_loadStateDebug);
  EXPECT_TRUE(animators_[1]->GetBool("isLoading"));
  // The flag goes to the arPin animator, and the gamePin one must stay untouched.
  EXPECT_FALSE(animators_[0]->GetBool("isLoading"));
  engine::Input::PressKey(engine::KeyCode::Space);
  engine::Engine::StepFrames(1, 1.0 / 60);
  EXPECT_FALSE(animators_[1]->GetBool("isLoading"));
  EXPECT_FALSE(engine::Application::quitRequested());
  engine::Input::PressKey(engine::KeyCode::Escape);
  engine::Engine::StepFrames(1, 1.0 / 60);
  EXPECT_TRUE(engine::Application::quitRequested());
}

}  // namespace
