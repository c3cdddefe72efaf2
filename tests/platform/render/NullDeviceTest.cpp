// The renderer without a GPU: the same scene walk, handles and uploads, for logic tests.

#include "engine/Application.h"
#include "engine/Camera.h"
#include "engine/Engine.h"
#include "engine/SceneManager.h"
#include "engine/SceneObject.h"
#include "engine/Time.h"
#include "render/NullDevice.h"
#include "render/RenderSystem.h"
#include "ui/UIWidgets.h"

#include <gtest/gtest.h>

namespace render {
namespace {

class NullRenderer : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Engine::Reset();
    engine::Engine::SetClock(std::make_shared<engine::ManualClock>());
    engine::SceneManager::CreateScene("Test");
    // The same size as the device gets below, so that the engine's screen and the renderer's frame
    // agree.
    engine::Screen::SetSize(200, 100);
    RenderOptions o;
    o.device = DeviceKind::Null;
    o.width = 200;
    o.height = 100;
    o.fontPath = std::string(CATALIVE_SOURCE_DIR) + "/assets/fonts/DejaVuSans.ttf";
    std::string error;
    ASSERT_TRUE(RenderSystem::Instance().Start(o, error)) << error;
  }
  void TearDown() override {
    // The renderer stops first, while the engine and its scene still stand, the reverse of the
    // order in SetUp.
    RenderSystem::Instance().Stop();
    engine::Engine::Reset();
  }
  // The cast is unchecked. It holds because SetUp starts the system with DeviceKind::Null, and the
  // reference is good only until Stop.
  NullDevice& device() { return static_cast<NullDevice&>(RenderSystem::Instance().device()); }
};

TEST_F(NullRenderer, ACameraWithATargetTextureDrawsIntoItsOwnTarget) {
  auto* screenCam = engine::SceneObject::Create("Main")->AddComponent<engine::Camera>();
  // The video camera keeps the lower default depth though it is created second, so its pass coming
  // first shows sorting by depth and not by creation.
  screenCam->depth = 1;
  auto* videoCam = engine::SceneObject::Create("Video")->AddComponent<engine::Camera>();
  videoCam->targetTexture = "VideoTexture";
  engine::Engine::StepFrames(1, 0.02);
  const DrawList& list = device().lastList();
  // One pass for each camera and one for the screen overlay.
  ASSERT_EQ(list.passes.size(), 3u);
  EXPECT_TRUE(list.passes[0].target) << "the lower depth draws first, into its texture";
  EXPECT_FALSE(list.passes[1].target);
  EXPECT_TRUE(device().IsValid(RenderSystem::Instance().cache().TargetTexture("VideoTexture")));
}

TEST_F(NullRenderer, ATargetTextureHasTheSizeItsCameraAsksFor) {
  auto* videoCam = engine::SceneObject::Create("Video")->AddComponent<engine::Camera>();
  videoCam->targetTexture = "VideoTexture";
  videoCam->targetTextureSize = {640.0f, 360.0f};
  videoCam->rect = {0.5f, 0.0f, 0.5f, 1.0f};
  engine::Engine::StepFrames(1, 0.02);
  ASSERT_FALSE(device().lastList().passes.empty());
  // The rect applies to the target's 640 x 360, not to the 200 x 100 screen: x = 0.5 x 640 = 320,
  // width 320, full height 360.
  EXPECT_EQ(device().lastList().passes[0].viewport, glm::ivec4(320, 0, 320, 360)) << "the rect is a share of the target";
  const TextureHandle first = RenderSystem::Instance().cache().TargetTexture("VideoTexture");
  ASSERT_TRUE(device().IsValid(first));
  // Counted while the first target is alive. After the resize the number must be the same, one
  // texture created and one freed; a leaked target would make it one higher.
  const size_t texturesBefore = device().liveTextures();

  engine::Engine::StepFrames(2, 0.02);
  EXPECT_EQ(RenderSystem::Instance().cache().TargetTexture("VideoTexture"), first) << "the same size keeps its target";

  videoCam->targetTextureSize = {1920.0f, 1080.0f};
  videoCam->rect = {0.0f, 0.0f, 1.0f, 1.0f};
  engine::Engine::StepFrames(1, 0.02);
  EXPECT_EQ(device().lastList().passes[0].viewport, glm::ivec4(0, 0, 1920, 1080));
  const TextureHandle second = RenderSystem::Instance().cache().TargetTexture("VideoTexture");
  EXPECT_TRUE(device().IsValid(second));
  EXPECT_FALSE(device().IsValid(first)) << "a handle to the old size is stale, not reused";
  EXPECT_EQ(device().liveTextures(), texturesBefore) << "the old target was freed";

  // Sizes out of range are clamped rather than handed to the device.
  videoCam->targetTextureSize = {0.0f, 1.0e9f};
  engine::Engine::StepFrames(1, 0.02);
  // Each axis is clamped by itself: the width of 0 rises to 1 and the height of 1e9 falls to 8192.
  EXPECT_EQ(device().lastList().passes[0].viewport, glm::ivec4(0, 0, 1, 8192));
}

TEST_F(NullRenderer, TheFontAtlasAndSpritesAreUploadedOnceAcrossFrames) {
  auto* canvas = engine::SceneObject::Create("Canvas", nullptr, nullptr, true);
  canvas->AddComponent<engine::Canvas>();
  auto* label = engine::SceneObject::Create("Label", canvas, nullptr, true);
  label->AddComponent<engine::Text>()->text = "Hallo";
  engine::Engine::StepFrames(1, 0.02);
  // Later counts are measured against this one, so the test doesn't depend on how many textures
  // the first frame needs.
  const int afterFirst = device().stats().textureUploads;
  EXPECT_GE(afterFirst, 1);
  engine::Engine::StepFrames(5, 0.02);
  EXPECT_EQ(device().stats().textureUploads, afterFirst) << "unchanged text uploads nothing new";
  // One frame before and five since: frames are still submitted while the uploads stand still.
  EXPECT_EQ(device().stats().framesSubmitted, 6);
  // New letters reach the atlas once.
  label->GetComponent<engine::Text>()->text = "Grüße";
  engine::Engine::StepFrames(3, 0.02);
  // None of the five letters occurs in "Hallo", yet they arrive in a single upload, and the two
  // frames after it add nothing.
  EXPECT_EQ(device().stats().textureUploads, afterFirst + 1);
}

TEST_F(NullRenderer, StoppingFreesEveryResource) {
  auto* canvas = engine::SceneObject::Create("Canvas", nullptr, nullptr, true);
  canvas->AddComponent<engine::Canvas>();
  auto* image = engine::SceneObject::Create("Image", canvas, nullptr, true);
  std::string error;
  image->AddComponent<engine::Image>()->sprite =
      engine::AssetDatabase::Load<engine::Sprite>(std::string(CATALIVE_SOURCE_DIR) + "/assets/ui/sprites/Spinner.png", error, "/");
  engine::Engine::StepFrames(1, 0.02);
  // Makes sure there is something to free, or the zero at the end would prove nothing.
  EXPECT_GE(device().liveTextures(), 2u);  // the sprite and the glyph atlas
  // These are called directly and not through Stop, because the device has to be there afterwards
  // to be asked for its count. TearDown still calls Stop, so stopping must cope with resources
  // that are already released.
  RenderSystem::Instance().scene().Release();
  RenderSystem::Instance().cache().ReleaseAll();
  EXPECT_EQ(device().liveTextures(), 0u);
}

}  // namespace
}  // namespace render
