// The video player in the real catalive executable, drawing offscreen in real time: a tap on the box
// page's video button plays the sample from the video host; the script's screenshots show the picture
// with the panel, the picture after a drag of the timeline to its middle, the picture going on with the
// panel hidden, and the AR view after the back key.
#include "ExeTestSupport.h"
#include "SampleFrameIndex.h"

#include "render/ImageData.h"

namespace {

namespace fs = std::filesystem;

TEST(VideoPlayerExeTest, TheVideoButtonPlaysTheSampleWithItsPanelAndTheBackKeyReturnsToTheCamera) {
  const fs::path dir = exetest::TempDir("video-player");
  fs::remove_all(dir);
  fs::create_directories(dir);
  exetest::ContentServer content(std::string(CATALIVE_SOURCE_DIR) + "/samples/server");
  exetest::ContentServer video(std::string(CATALIVE_SOURCE_DIR) + "/samples/videohost");
  ASSERT_FALSE(content.url().empty());
  ASSERT_FALSE(video.url().empty());
  std::ofstream(dir / "script.json") << R"([
    {"after": "OnTargetFoundHandler", "wait": 1.5, "tapAction": "VIDEO_BOX"},
    {"after": "ShowVideoPlayerMessage", "wait": 2.0, "screenshot": "playing"},
    {"after": "Screenshot", "wait": 0.1, "drag": [200, 917], "to": [297, 917], "duration": 0.3},
    {"after": "OnFrameReady!", "wait": 1.0, "screenshot": "sought"},
    {"after": "Screenshot", "wait": 4.0, "screenshot": "idle"},
    {"after": "Screenshot", "wait": 0.2, "key": "back"},
    {"after": "HideVideoPlayerMessage", "wait": 1.0, "screenshot": "closed"},
    {"after": "Screenshot", "wait": 0.1, "quit": true}])";
  // 960 lines high: the High rendition, 1280 x 720.
  const exetest::Run run = exetest::RunCatalive(
      "--platform android --permissions granted --locale de_DE --auto-accept-dialogs --headless --screen 540x960"
      " --trace-messages --seconds 90 --camera synthetic:" CATALIVE_SOURCE_DIR "/samples/camera/box-still.json"
      " --content-url " + content.url() + "/ --video-url " + video.url() +
          " --script " + (dir / "script.json").string() + " --screenshot-dir " + (dir / "shots").string(),
      dir);
  EXPECT_EQ(run.exitCode, 0);
  ASSERT_TRUE(run.InOrder({"[bus] ShowVideoPlayerMessage", "Screenshot " + (dir / "shots" / "playing.png").string(),
                           "OnFrameReady!", "Screenshot " + (dir / "shots" / "sought.png").string(),
                           "Screenshot " + (dir / "shots" / "idle.png").string(), "[bus] HideVideoPlayerMessage",
                           "Screenshot " + (dir / "shots" / "closed.png").string()}));
  EXPECT_EQ(run.IndexOfFragment("VideoPlayerError"), run.lines.size());

  auto load = [&](const char* name) {
    render::ImageData shot;
    std::string error;
    EXPECT_TRUE(render::ImageData::Load((dir / "shots" / (std::string(name) + ".png")).string(), shot, error)) << error;
    return shot;
  };
  auto brightness = [](const render::ImageData& shot, int x, int yFromTop) {
    const uint8_t* p = shot.At(x, yFromTop);
    return std::max({p[0], p[1], p[2]});
  };
  // Playing with the panel: a frame of the video, and the white handle and times on the strip.
  const render::ImageData playing = load("playing"), sought = load("sought"), idle = load("idle"), closed = load("closed");
  ASSERT_FALSE(playing.empty() || sought.empty() || idle.empty() || closed.empty());
  const int first = videotest::SampleFrameIndex(playing, 1280, 720);
  EXPECT_GT(first, 0);
  int strip = 0;
  for (int y = 880; y < 950; ++y) {
    for (int x = 0; x < 540; ++x) strip += brightness(playing, x, y) > 200;
  }
  EXPECT_GT(strip, 500) << "the control strip is drawn";
  // The drag to the middle of the timeline (x 175 to 419 on this screen) sought frame 150; a second
  // later, playing has gone on from there.
  const int afterSeek = videotest::SampleFrameIndex(sought, 1280, 720);
  EXPECT_GE(afterSeek, 150);
  EXPECT_LT(afterSeek, 150 + 2 * 25);
  // Four seconds on, the video has moved on and the idle panel is gone.
  EXPECT_GT(videotest::SampleFrameIndex(idle, 1280, 720), afterSeek);
  int idleStrip = 0;
  for (int y = 880; y < 950; ++y) {
    for (int x = 0; x < 540; ++x) idleStrip += brightness(idle, x, y) > 200;
  }
  EXPECT_EQ(idleStrip, 0) << "the control strip is hidden";
  // Back in the AR view: the camera image, no video picture.
  EXPECT_EQ(videotest::SampleFrameIndex(closed, 1280, 720), -1);
  EXPECT_GT(brightness(closed, 270, 480), 40);
  fs::remove_all(dir);
}

}  // namespace
