/*
 * Runs the AR components on a bare engine, without the app, and checks how they start and how they
 * react to pause, light, messages and the camera. The engine, the broadcaster and the AR engine
 * are global, so the fixture resets them around each test. A manual clock and fixed steps of 0.1
 * seconds turn waiting times into frame counts. Components act when frames are stepped or when a
 * broadcast or message reaches them, so most tests create objects, step a frame and then look at
 * the result.
 */
#include "ar/ArEngineStarter.h"
#include "ar/BackgroundPlaneController.h"
#include "ar/CustomImageTargetController.h"
#include "ar/ImageTargetModelFitter.h"
#include "ar/PositionInFrontOfCamera.h"
#include "broadcast/Broadcaster.h"
#include "engine/Application.h"
#include "engine/Camera.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Renderer.h"
#include "engine/SceneObject.h"
#include "imagetarget/ArEngine.h"
#include "msgbus/MessageBus.h"

#include <gtest/gtest.h>

namespace {

class ArStartupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Log::SetTerminalEnabled(false);
    engine::Engine::Reset();
    broadcast::Broadcaster::Reset();
    engine::Application::ResetForTests();
    engine::Engine::SetClock(std::make_shared<engine::ManualClock>());
    imagetarget::ArEngine::Instance().Shutdown();
  }
  void TearDown() override {
    imagetarget::ArEngine::Instance().Shutdown();
    // The camera source is put back to empty because the startup test ends with one that cannot be
    // opened.
    imagetarget::ArEngine::Instance().SetCameraSource("");
    broadcast::Broadcaster::Reset();
    engine::Engine::Reset();
  }
  void Frames(int n) { engine::Engine::StepFrames(n, 0.1); }
  engine::LogCapture log_;
};

// Both outcomes end in a popup, but the failure text stays up far longer: 10000 seconds against 5.
TEST_F(ArStartupTest, StarterTellsTheUserOneSecondAfterCreationWhetherTheEngineRuns) {
  struct Case {
    const char* camera;
    bool initialized;
    const char* popupStart;
    float showFor;
  };
  const Case cases[] = {{"", true, "Catalive Image Targets ", 5.0f},
                        {"webcam:not-a-number", false, "The AR engine could not be initialised.", 10000.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.camera);
    // The engine is shut down before the source changes, so that GlobalStartup starts it again
    // with this case's camera. Clearing the log keeps one case's failure line from counting in the
    // next.
    imagetarget::ArEngine::Instance().Shutdown();
    imagetarget::ArEngine::Instance().SetCameraSource(c.camera);
    log_.Clear();
    ArEngineStarter::GlobalStartup();
    EXPECT_EQ(ArEngineStarter::Initialized, c.initialized);
    EXPECT_EQ(log_.ContainsFragment("initialisation failed"), !c.initialized);
    engine::SceneObject::Create("Starter")->AddComponent<ArEngineStarter>();
    // Nine frames are 0.9 seconds; the two after them bring the time to 1.1, just past the one
    // second delay.
    Frames(9);
    EXPECT_FALSE(imagetarget::ArEngine::Instance().PopupVisible()) << "not before a second";
    Frames(2);
    ASSERT_TRUE(imagetarget::ArEngine::Instance().PopupVisible());
    // rfind with position 0 can match only at the start, so this is a prefix test and the rest of
    // the popup's text is left open.
    EXPECT_EQ(imagetarget::ArEngine::Instance().PopupText().rfind(c.popupStart, 0), 0u)
        << imagetarget::ArEngine::Instance().PopupText();
    // The popup appears at about 1 second and lasts showFor. For 5 seconds this steps 50 - 20 = 30
    // frames, to 4.1 seconds, before the end at about 6; the 30 frames after it reach 7.1, past
    // the end.
    Frames(static_cast<int>(c.showFor * 10) - 20);
    EXPECT_TRUE(imagetarget::ArEngine::Instance().PopupVisible());
    Frames(30);
    EXPECT_FALSE(imagetarget::ArEngine::Instance().PopupVisible());
  }
}

TEST_F(ArStartupTest, PauseAndResumeReachTheEngineEveryTime) {
  ArEngineStarter::GlobalStartup();
  engine::SceneObject::Create("Starter")->AddComponent<ArEngineStarter>();
  // The second round shows that the handlers still work after a full pause and resume.
  for (int i = 0; i < 2; ++i) {
    engine::Application::Pause();
    EXPECT_TRUE(imagetarget::ArEngine::Instance().IsPaused());
    engine::Application::Resume();
    EXPECT_FALSE(imagetarget::ArEngine::Instance().IsPaused());
  }
}

TEST_F(ArStartupTest, LightIntensityTintsTheCameraBackground) {
  auto* plane = engine::SceneObject::Create("Plane");
  auto* renderer = plane->AddComponent<engine::Renderer>();
  plane->AddComponent<BackgroundPlaneController>();
  // This controller has no renderer beside it, so it has no material to tint. It must still take
  // the event and log it, which makes two log lines for one broadcast.
  auto* bare = engine::SceneObject::Create("Bare")->AddComponent<BackgroundPlaneController>();
  Frames(1);
  broadcast::Broadcaster::Broadcast("ON_CHANGE_SCENE_LIGHT_INTENSITY", 0.5f);
  EXPECT_EQ(renderer->material()->color, glm::vec4(0.5f, 0.5f, 0.5f, 1.0f));
  EXPECT_EQ(log_.Count("OnChangeSceneLightIntensity 0.5"), 2u) << "the one without a material logs too";
  EXPECT_EQ(bare->backgroundPlaneMaterial(), nullptr);
  // The intensity replaces the colour and does not multiply it: after 0.5, a value of 1 gives full
  // white again, not half.
  broadcast::Broadcaster::Broadcast("ON_CHANGE_SCENE_LIGHT_INTENSITY", 1.0f);
  EXPECT_TRUE(log_.Contains("OnChangeSceneLightIntensity 1"));
  EXPECT_EQ(renderer->material()->color, glm::vec4(1.0f));
}

TEST_F(ArStartupTest, LightIntensityAfterTheRendererIsGoneOnlyLogs) {
  // The material belongs to the renderer; once the renderer is destroyed the event must not reach it.
  auto* plane = engine::SceneObject::Create("Plane");
  auto* renderer = plane->AddComponent<engine::Renderer>();
  auto* controller = plane->AddComponent<BackgroundPlaneController>();
  Frames(1);
  ASSERT_NE(controller->backgroundPlaneMaterial(), nullptr);
  engine::SceneObject::Destroy(renderer);
  // The frame lets the destruction take effect; the next assertion makes sure the renderer is
  // really gone before the controller is asked for its material.
  Frames(1);
  ASSERT_EQ(plane->GetComponent<engine::Renderer>(), nullptr);
  EXPECT_EQ(controller->backgroundPlaneMaterial(), nullptr);
  broadcast::Broadcaster::Broadcast("ON_CHANGE_SCENE_LIGHT_INTENSITY", 0.25f);
  EXPECT_TRUE(log_.Contains("OnChangeSceneLightIntensity 0.25"));
}

TEST_F(ArStartupTest, TrackingControllerLetsGoOfADroppedDispatcherRecord) {
  auto* controller = engine::SceneObject::Create("Root")->AddComponent<Raziroradu::AR::CustomImageTargetController>();
  auto record = std::make_shared<ContentActionModel>();
  // The record is not handed to the controller, yet after this message the controller returns that
  // very object. It is therefore created before the post.
  msgbus::MessageBus::Post(AppContextInitializedMessage{});
  EXPECT_EQ(controller->contentActionModel(), record.get());
  // This drops the test's own shared pointer. The null result shows that the controller does not
  // keep the record alive and does not return a dangling pointer.
  record.reset();
  EXPECT_EQ(controller->contentActionModel(), nullptr);
}

TEST_F(ArStartupTest, FitterCancelsTheParentScaleOnceOnItsFirstFrame) {
  struct Case {
    const char* name;
    glm::vec3 parent, child, fitted;
  };
  // A flat parent axis has no scale to cancel: dividing would give an infinite child scale (and NaN
  // positions below it), so that axis keeps its authored value.
  const Case cases[] = {{"uniform", {2, 2, 2}, {1, 1, 1}, {0.5f, 0.5f, 0.5f}},
                        {"per axis", {2, 4, 0.5f}, {1, 2, 3}, {0.5f, 0.5f, 6}},
                        {"mirrored", {-2, 1, 1}, {1, 1, 1}, {-0.5f, 1, 1}},
                        {"flat axis", {2, 0, 4}, {1, 3, 1}, {0.5f, 3, 0.25f}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto* parent = engine::SceneObject::Create("Page");
    parent->transform().localScale = c.parent;
    auto* child = engine::SceneObject::Create("Model", parent);
    child->transform().localScale = c.child;
    child->AddComponent<ImageTargetModelFitter>();
    Frames(1);
    EXPECT_EQ(child->transform().localScale, c.fitted);
    // A second fitting would divide again, turning 0.5 into 0.125 in the uniform case.
    parent->transform().localScale = {4, 4, 4};
    Frames(2);
    EXPECT_EQ(child->transform().localScale, c.fitted) << "fitted once only";
    engine::SceneObject::Destroy(parent);
  }
}

TEST_F(ArStartupTest, ObjectIsKeptInFrontOfTheMainCamera) {
  auto* cameraObject = engine::SceneObject::Create("ARCamera");
  cameraObject->tag = "MainCamera";
  cameraObject->AddComponent<engine::Camera>();
  cameraObject->transform().localPosition = {1, 2, 3};
  // A yaw of 90 degrees turns the camera's forward axis to +x, so a distance of 2 from (1, 2, 3)
  // puts the target at (3, 2, 3), facing the same way as the camera. The rotation brings rounding,
  // hence the tolerances.
  cameraObject->transform().SetLocalEulerAngles({0, 90, 0});
  auto* target = engine::SceneObject::Create("Hint");
  auto* placer = engine::SceneObject::Create("Placer")->AddComponent<PositionInFrontOfCamera>();
  placer->Target = engine::Ref<engine::SceneObject>(target);
  placer->Distance = 2.0f;
  Frames(1);
  EXPECT_NEAR(glm::length(target->transform().position() - glm::vec3(3, 2, 3)), 0.0f, 1e-4f);
  EXPECT_NEAR(glm::dot(target->transform().forward(), glm::vec3(1, 0, 0)), 1.0f, 1e-4f);
  // With EveryFrame off, the target stays where the first frame put it, even though the camera
  // moves to the origin.
  placer->EveryFrame = false;
  cameraObject->transform().localPosition = {0, 0, 0};
  Frames(1);
  EXPECT_NEAR(glm::length(target->transform().position() - glm::vec3(3, 2, 3)), 0.0f, 1e-4f);
}

}  // namespace
