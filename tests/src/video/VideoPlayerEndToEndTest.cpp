// The video player end to end in the real app on the manual clock: the synthetic camera shows the box
// page, the desktop script taps its video button, the description and the rendition come from the
// video host (the content server on loopback), and the frames drawn offscreen are read back. The
// sample videos carry their frame index as a bar code along the bottom of the picture.

#include "AppTestHost.h"
#include "SampleFrameIndex.h"

#include "catalive-server/ContentServer.h"
#include "engine/Camera.h"
#include "engine/Input.h"
#include "net/WebClient.h"
#include "render/ImageData.h"
#include "render/RenderSystem.h"
#include "ui/EventSystem.h"
#include "ui/UIWidgets.h"
#include "video/VideoPlayer.h"
#include "video/VideoPlayerController.h"

#include <chrono>
#include <cmath>
#include <fstream>

namespace {

namespace fs = std::filesystem;

constexpr int kScreenW = 540, kScreenH = 960;  // 960 high: the High rendition, 1280 x 720
constexpr int kVideoW = 1280, kVideoH = 720;
constexpr double kFps = 25.0;

int FrameIndexOf(const render::ImageData& shot) { return videotest::SampleFrameIndex(shot, kVideoW, kVideoH); }

class VideoPlayerEndToEndTest : public AppTestHost {
 protected:
  void SetUp() override {
    AppTestHost::SetUp();
    // Kept in the build folder after the run, to be looked at.
    shots_ = fs::path(CATALIVE_BINARY_DIR) / "video-e2e-shots";
    fs::remove_all(shots_);
    fs::create_directories(shots_);
  }
  void TearDown() override {
    DesktopRun::Stop();
    engine::WebClient::Shutdown();
    content_.reset();
    video_.reset();
    AppTestHost::TearDown();
  }

  void StartServers() {
    contentserver::ContentServerOptions c;
    c.root = fs::path(CATALIVE_SOURCE_DIR) / "samples/server";
    content_ = std::make_unique<contentserver::ContentServer>(c);
    contentserver::ContentServerOptions v;
    v.root = fs::path(CATALIVE_SOURCE_DIR) / "samples/videohost";
    video_ = std::make_unique<contentserver::ContentServer>(v);
    std::string error;
    ASSERT_TRUE(content_->Start(error)) << error;
    ASSERT_TRUE(video_->Start(error)) << error;
  }

  void BootWithScript(const std::string& script) {
    const fs::path file = shots_ / "script.json";
    std::ofstream(file) << script;
    DesktopOptions o;
    o.platform = "android";
    o.locale = "de_DE";
    o.screenWidth = kScreenW;
    o.screenHeight = kScreenH;
    o.dataDir = dataDir_.string();
    o.assetsDir = std::string(CATALIVE_SOURCE_DIR) + "/assets";
    o.terminalKeys = false;
    o.autoAcceptDialogs = true;
    o.contentUrl = content_->BaseUrl() + "/";
    o.videoUrl = video_->BaseUrl();
    o.camera = "synthetic:" + std::string(CATALIVE_SOURCE_DIR) + "/samples/camera/box-still.json";
    o.render = true;
    o.headless = true;
    o.screenshotDir = shots_.string();
    o.scriptFile = file.string();
    o.traceMessages = true;
    clock_ = std::make_shared<engine::ManualClock>();
    ASSERT_TRUE(DesktopRun::Start(o, clock_));
  }

  // Frames of `dt` until done, each after the loopback transfers the last one started have ended (as
  // the desktop run's manual clock does), so the run goes the same way however busy the machine is.
  bool RunUntil(const std::function<bool()>& done, double seconds = 60, double dt = 1.0 / 30.0) {
    for (double t = 0; !done(); t += dt) {
      if (t > seconds) return false;
      EXPECT_TRUE(engine::WebClient::WaitUntilSettled(std::chrono::seconds(60)));
      Frames(1, dt);
    }
    return true;
  }

  render::ImageData Shot(const std::string& name = "") {
    render::ImageData frame;
    EXPECT_TRUE(render::RenderSystem::Instance().ReadFrame(frame));
    if (!name.empty()) {
      std::string error;
      EXPECT_TRUE(frame.WritePng((shots_ / (name + ".png")).string(), error)) << error;
    }
    return frame;
  }

  // Screen point (pixels, y up) of the handle's travel at a fraction.
  glm::vec2 TimelineAt(float fraction) const {
    engine::EventSystem::FitScreenCanvases();
    const auto c = Find("HandleArea")->rectTransform()->GetWorldCorners();
    return {c[0].x + (c[2].x - c[0].x) * fraction, (c[0].y + c[2].y) * 0.5f};
  }

  fs::path shots_;
  std::unique_ptr<contentserver::ContentServer> content_;
  std::unique_ptr<contentserver::ContentServer> video_;
};

TEST_F(VideoPlayerEndToEndTest, ATapOnThePagesVideoButtonPlaysSeeksHidesThePanelAndTheBackKeyCloses) {
  StartServers();
  BootWithScript(R"([{"after": "OnTargetFoundHandler", "wait": 1.5, "tapAction": "VIDEO_BOX"}])");

  // The tap chain ends in the player: the High rendition from the video host. Nothing is looked at
  // before, so the start goes in frames of 0.1 s.
  ASSERT_TRUE(RunUntil([&] { return log_.Contains("[bus] ShowVideoPlayerMessage"); }, 60, 0.1));
  auto* controller = Find("VideoPlayer")->GetComponent<VideoPlayerController>();
  ASSERT_NE(controller, nullptr);
  video::VideoPlayer* player = controller->VideoPlayer.Get();
  ASSERT_NE(player, nullptr);
  EXPECT_EQ(player->url, video_->BaseUrl() + "/media/video_box-720.mp4");
  engine::Camera* ar = controller->arCamera.Get();
  ASSERT_NE(ar, nullptr);
  EXPECT_FALSE(ar->gameObject().activeSelf());
  const float shownAt = engine::Time::time();

  // Playing: the frame drawn advances at the video's 25 frames a second.
  ASSERT_TRUE(RunUntil([&] { return player->isPlaying() && player->frame() >= 5; })) << log_.Texts().back();
  ASSERT_EQ(controller->frameCount(), 12 * 25);
  Frames(1);
  const int first = FrameIndexOf(Shot("1-playing"));
  ASSERT_GE(first, 0);
  Seconds(2.0);
  const int later = FrameIndexOf(Shot());
  EXPECT_NEAR(later - first, 2.0 * kFps, 2.0) << first << " then " << later;
  EXPECT_NE(controller->VideoPlayerView->ActualTime->text, "0:00");

  // No activity for 3 s since the show: the panel hides; a tap on the video shows it again.
  ASSERT_TRUE(RunUntil([&] { return engine::Time::time() > shownAt + 3.1f; }));
  EXPECT_FALSE(controller->panelVisible());
  Seconds(0.5);
  EXPECT_FALSE(Shown("BottomPanel"));
  Shot("2-panel-hidden");
  const glm::vec2 videoArea = {kScreenW * 0.5f, kScreenH * 0.8f};
  engine::Input::QueuePointer(engine::PointerPhase::Down, videoArea);
  Frames(1);
  engine::Input::QueuePointer(engine::PointerPhase::Up, videoArea);
  Frames(1);
  EXPECT_TRUE(controller->panelVisible());
  Seconds(0.5);
  EXPECT_TRUE(Shown("BottomPanel"));
  Shot("3-panel-shown");

  // A drag of the handle to the middle: the frame at half the frame count is shown, then playing resumes.
  const glm::vec2 from = TimelineAt(controller->VideoPlayerView->TimelineSlider->normalizedValue());
  const glm::vec2 to = TimelineAt(0.5f);
  log_.Clear();
  engine::Input::QueuePointer(engine::PointerPhase::Down, from);
  Frames(1);
  for (int i = 1; i <= 6; ++i) {
    engine::Input::QueuePointer(engine::PointerPhase::Move, from + (to - from) * (i / 6.0f));
    Frames(1);
  }
  engine::Input::QueuePointer(engine::PointerPhase::Up, to);
  Frames(1);
  ASSERT_TRUE(RunUntil([&] { return log_.Contains("OnFrameReady!") && controller->IsInvoking("StartVideoPlayer"); }));
  EXPECT_FALSE(player->isPlaying());
  Frames(1);
  EXPECT_EQ(player->frame(), 150);
  EXPECT_EQ(FrameIndexOf(Shot("4-sought-to-half")), 150);
  EXPECT_EQ(controller->VideoPlayerView->ActualTime->text, "0:06");
  EXPECT_EQ(controller->VideoPlayerView->RemainingTime->text, "-0:06");
  ASSERT_TRUE(RunUntil([&] { return player->isPlaying() && player->frame() > 152; }));
  EXPECT_GT(FrameIndexOf(Shot()), 150);

  // The back key closes the player: the AR camera's view with its camera image returns.
  engine::Input::PressKey(engine::KeyCode::Escape);
  Frames(2);
  EXPECT_TRUE(ar->gameObject().activeSelf());
  EXPECT_FALSE(player->isPlaying());
  EXPECT_FALSE(Shown("VideoPlayerView"));
  const render::ImageData back = Shot("5-back-in-ar");
  EXPECT_EQ(FrameIndexOf(back), -1) << "no video picture any more";
  const uint8_t* centre = back.At(kScreenW / 2, kScreenH / 2);
  EXPECT_GT(std::max({centre[0], centre[1], centre[2]}), 40) << "the camera image is drawn again";
}

}  // namespace
