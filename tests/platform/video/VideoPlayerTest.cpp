#include "video/VideoPlayer.h"
#include "video/MoviePlayer.h"
#include "video/detail/MediaDecoder.h"

#include "../render/RenderTestSupport.h"
#include "audio/AudioSystem.h"
#include "catalive-server/ContentServer.h"
#include "engine/Application.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/SceneManager.h"
#include "engine/SceneObject.h"
#include "engine/Time.h"
#include "render/CameraPictures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <thread>

namespace video {
namespace {

namespace fs = std::filesystem;

const fs::path kSamples = fs::path(CATALIVE_SOURCE_DIR) / "samples/videohost";
constexpr int kFrames = 300;  // 12 s at 25 frames a second
constexpr double kStep = 0.02;  // the engine runs at 50 frames a second

// The frame index the sample videos carry as a bar code: 12 blocks along the bottom eighth,
// block k white when bit k is set.
int ReadBarCode(const VideoPicture& p) {
  const int strip = p.height / 8, block = p.width / 12;
  const int y = p.height - strip / 2;
  int value = 0;
  for (int k = 0; k < 12; ++k) {
    const size_t at = (static_cast<size_t>(y) * static_cast<size_t>(p.width) + static_cast<size_t>(k * block + block / 2)) * 4;
    const int luma = (p.pixels[at] + p.pixels[at + 1] + p.pixels[at + 2]) / 3;
    if (luma > 128) value |= 1 << k;
  }
  return value;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void WriteFile(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

class VideoPlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("catalive-video-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    engine::Engine::Reset();
    engine::Engine::SetClock(std::make_shared<engine::ManualClock>());
    engine::SceneManager::CreateScene("Test");
    server_ = StartServer({});
  }
  void TearDown() override {
    object_ = nullptr;
    engine::Application::Resume();
    engine::Engine::Reset();
    audio::AudioSystem::Instance().Stop();
    render::CameraPictures::ClearAll();
    servers_.clear();
    fs::remove_all(dir_);
  }
  std::string StartServer(contentserver::ContentServerOptions o, const fs::path& root = kSamples) {
    o.root = root;
    servers_.push_back(std::make_unique<contentserver::ContentServer>(o));
    std::string error;
    EXPECT_TRUE(servers_.back()->Start(error)) << error;
    return servers_.back()->BaseUrl();
  }
  VideoPlayer* MakePlayer(const std::string& url) {
    object_ = engine::SceneObject::Create("Video");
    camera_ = object_->AddComponent<engine::Camera>();
    auto* p = object_->AddComponent<VideoPlayer>();
    p->url = url;
    p->targetCamera = camera_;
    p->sendFrameReadyEvents = true;
    p->frameReady.AddListener([this](VideoPlayer&, int64_t f) { ready_.push_back(f); });
    p->errorReceived.AddListener([this](VideoPlayer&, const std::string& e) { errors_.push_back(e); });
    p->loopPointReached.AddListener([this](VideoPlayer&) { ++loops_; });
    p->prepareCompleted.AddListener([this](VideoPlayer&) { ++prepared_; });
    return p;
  }
  // Steps until the player has prepared (or failed).
  bool Prepare(VideoPlayer& p) {
    p.Prepare();
    return engine::Engine::StepUntil([&] { return p.isPrepared() || !errors_.empty(); }, 50, kStep) && p.isPrepared();
  }
  // The frame shown matches the bar code in its picture.
  void ExpectPictureIsFrame(const VideoPlayer& p) {
    ASSERT_NE(p.picture(), nullptr);
    EXPECT_EQ(ReadBarCode(*p.picture()), p.frame());
  }

  fs::path dir_;
  std::string server_;
  std::vector<std::unique_ptr<contentserver::ContentServer>> servers_;
  engine::SceneObject* object_ = nullptr;
  engine::Camera* camera_ = nullptr;
  std::vector<int64_t> ready_;
  std::vector<std::string> errors_;
  int loops_ = 0;
  int prepared_ = 0;
};

// Under the manual clock the frames come in order, one every 1/25 s of engine time, whichever clock
// leads: the sound when it plays into the mixer, the engine's time otherwise.
struct PlayCase {
  const char* name;
  const char* file;
  bool sound;     // the sound system runs, recording
  bool overHttp;
  VideoAudioOutputMode mode = VideoAudioOutputMode::Direct;
};

class PlaysInOrder : public VideoPlayerTest, public ::testing::WithParamInterface<PlayCase> {};

TEST_P(PlaysInOrder, FramesComeInOrderAtTheVideosRate) {
  const PlayCase& c = GetParam();
  if (c.sound) {
    std::string error;
    ASSERT_TRUE(audio::AudioSystem::Instance().Start(audio::OutputKind::Recording, error)) << error;
  }
  const std::string url = c.overHttp ? server_ + "/media/" + c.file : (kSamples / "media" / c.file).string();
  VideoPlayer& p = *MakePlayer(url);
  p.audioOutputMode = c.mode;
  ASSERT_TRUE(Prepare(p)) << (errors_.empty() ? "" : errors_[0]);
  EXPECT_EQ(prepared_, 1);
  EXPECT_EQ(p.frameCount(), static_cast<uint64_t>(kFrames));
  EXPECT_FLOAT_EQ(p.frameRate(), 25.0f);
  EXPECT_EQ(p.width(), 426);
  EXPECT_EQ(p.height(), 240);
  engine::Engine::StepFrames(1, kStep);
  // The first picture shows before playing.
  EXPECT_EQ(p.frame(), 0);
  ExpectPictureIsFrame(p);
  EXPECT_FALSE(p.isPlaying());

  ready_.clear();
  p.Play();
  EXPECT_TRUE(p.isPlaying());
  for (int i = 1; i <= 100; ++i) {  // 2 s
    engine::Engine::StepFrames(1, kStep);
    ExpectPictureIsFrame(p);
    // Two engine frames per video frame; the sound's clock may lead by one engine frame.
    EXPECT_NEAR(static_cast<double>(p.frame()), std::floor(i / 2.0), 1.0) << "step " << i;
    EXPECT_NEAR(p.time(), i * kStep, 0.041) << "step " << i;
  }
  ASSERT_FALSE(ready_.empty());
  for (size_t i = 1; i < ready_.size(); ++i) EXPECT_EQ(ready_[i], ready_[i - 1] + 1) << "report " << i;
  EXPECT_NEAR(static_cast<double>(ready_.back()), 50.0, 1.0);
  EXPECT_LE(p.stats().queueHighWater, 8u);
  EXPECT_EQ(p.stats().framesDropped, 0);
  EXPECT_TRUE(errors_.empty());
  EXPECT_EQ(render::CameraPictures::Find(camera_->Handle())->width, 426);

  if (c.sound) {
    EXPECT_LE(p.stats().maxAvOffset, 0.04);
    // The tone plays (1/8 of full scale, spread over both sides): the last second is loud; without
    // sound output it is silent.
    const auto& rec = audio::AudioSystem::Instance().recording();
    ASSERT_GE(rec.size(), static_cast<size_t>(audio::kSampleRate * 2));
    double energy = 0;
    for (size_t i = rec.size() - audio::kSampleRate * 2; i < rec.size(); ++i) energy += rec[i] * rec[i];
    if (c.mode == VideoAudioOutputMode::Direct) {
      EXPECT_GT(energy / (audio::kSampleRate * 2), 0.003);
    } else {
      EXPECT_EQ(energy, 0.0);
    }
  }

  // Paused, the picture holds.
  p.Pause();
  const int64_t held = p.frame();
  engine::Engine::StepFrames(10, kStep);
  EXPECT_EQ(p.frame(), held);
  EXPECT_FALSE(p.isPlaying());
}

INSTANTIATE_TEST_SUITE_P(Sources, PlaysInOrder,
                         ::testing::Values(PlayCase{"Mp4OverHttpWithSound", "video_box-240.mp4", true, true},
                                           PlayCase{"WebmOverHttpWithSound", "video_box-240.webm", true, true},
                                           PlayCase{"Mp4FileSilent", "video_fruits-240.mp4", false, false},
                                           PlayCase{"Mp4FileWithoutSoundOutput", "video_fruits-240.mp4", true, false,
                                                    VideoAudioOutputMode::None}),
                         [](const auto& info) { return std::string(info.param.name); });

// While the application is paused the video holds still, sound included, and a play asked for meanwhile
// (the controller's delayed start) waits; at the resume it plays on from the frame it held. A video the
// user paused stays paused across the application's pause.
class HoldsWhileTheAppIsPaused : public VideoPlayerTest, public ::testing::WithParamInterface<PlayCase> {};

TEST_P(HoldsWhileTheAppIsPaused, AndPlaysOnAtTheResume) {
  const PlayCase& c = GetParam();
  if (c.sound) {
    std::string error;
    ASSERT_TRUE(audio::AudioSystem::Instance().Start(audio::OutputKind::Recording, error)) << error;
  }
  VideoPlayer& p = *MakePlayer(c.overHttp ? server_ + "/media/" + c.file : (kSamples / "media" / c.file).string());
  ASSERT_TRUE(Prepare(p)) << (errors_.empty() ? "" : errors_[0]);
  p.Play();
  engine::Engine::StepFrames(25, kStep);  // 0.5 s
  ASSERT_TRUE(p.isPlaying());
  const int64_t before = p.frame();
  EXPECT_NEAR(static_cast<double>(before), 12.0, 1.0);

  engine::Application::Pause();
  const int64_t held = p.frame();
  const double heldTime = p.time();
  EXPECT_FALSE(p.isPlaying());
  EXPECT_FALSE(p.isPaused()) << "the user did not pause it";
  const size_t recorded = audio::AudioSystem::Instance().recording().size();
  engine::Engine::StepFrames(50, kStep);  // 1 s away
  p.Play();
  engine::Engine::StepFrames(50, kStep);
  EXPECT_EQ(p.frame(), held);
  EXPECT_EQ(p.time(), heldTime);
  EXPECT_FALSE(p.isPlaying());
  if (c.sound) {
    const auto& rec = audio::AudioSystem::Instance().recording();
    ASSERT_GT(rec.size(), recorded);
    double energy = 0;
    for (size_t i = recorded; i < rec.size(); ++i) energy += rec[i] * rec[i];
    EXPECT_EQ(energy, 0.0) << "silent while paused";
  }

  engine::Application::Resume();
  EXPECT_TRUE(p.isPlaying());
  ready_.clear();
  engine::Engine::StepFrames(25, kStep);
  EXPECT_NEAR(static_cast<double>(p.frame()), static_cast<double>(held + 12), 1.0);
  ExpectPictureIsFrame(p);
  ASSERT_FALSE(ready_.empty());
  EXPECT_LE(ready_.front(), held + 2) << "plays on from the held frame, nothing skipped";
  if (c.sound) {
    EXPECT_LE(p.stats().maxAvOffset, 0.04);
  }

  p.Pause();
  const int64_t paused = p.frame();
  engine::Application::Pause();
  engine::Engine::StepFrames(10, kStep);
  engine::Application::Resume();
  engine::Engine::StepFrames(25, kStep);
  EXPECT_EQ(p.frame(), paused);
  EXPECT_TRUE(p.isPaused());
  EXPECT_FALSE(p.isPlaying());
  EXPECT_TRUE(errors_.empty());
}

INSTANTIATE_TEST_SUITE_P(Sources, HoldsWhileTheAppIsPaused,
                         ::testing::Values(PlayCase{"Mp4OverHttpWithSound", "video_box-240.mp4", true, true},
                                           PlayCase{"Mp4FileSilent", "video_fruits-240.mp4", false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A seek lands on the exact frame, playing or paused, key frame or not, and nothing from before the
// seek is shown on the way.
TEST_F(VideoPlayerTest, SeekShowsTheExactFrame) {
  std::string error;
  ASSERT_TRUE(audio::AudioSystem::Instance().Start(audio::OutputKind::Silent, error)) << error;
  VideoPlayer& p = *MakePlayer(server_ + "/media/video_butterfly-240.mp4");
  ASSERT_TRUE(Prepare(p));
  const int64_t targets[] = {150, 151, 24, 25, 26, 0, 299, 137, 1};
  for (bool playing : {false, true}) {
    if (playing) p.Play();
    for (int64_t target : targets) {
      ready_.clear();
      p.SetFrame(target);
      EXPECT_EQ(p.frame(), target);  // reads the sought frame at once
      engine::Engine::StepFrames(1, kStep);
      ASSERT_FALSE(ready_.empty()) << "target " << target;
      EXPECT_EQ(ready_[0], target) << "the first picture after the seek is the sought one";
      EXPECT_EQ(p.picture()->frame, target);
      EXPECT_EQ(ReadBarCode(*p.picture()), target);
      EXPECT_EQ(p.time(), static_cast<double>(target) / 25.0);
      if (playing && target < 290) {
        engine::Engine::StepFrames(10, kStep);
        EXPECT_NEAR(static_cast<double>(p.frame()), static_cast<double>(target + 5), 1.0);
        ExpectPictureIsFrame(p);
      }
    }
  }
  EXPECT_TRUE(errors_.empty());
  EXPECT_LE(p.stats().queueHighWater, 8u);
}

// Seeking over HTTP reads from the middle of the file: the content server answers the byte ranges.
TEST_F(VideoPlayerTest, SeeksOverHttpUseByteRanges) {
  engine::LogCapture log;
  const std::string file = "/media/video_fruits-720.webm";
  const auto size = fs::file_size(kSamples / ("." + file));
  VideoPlayer& p = *MakePlayer(server_ + file);
  ASSERT_TRUE(Prepare(p));
  for (int64_t target : {280, 20, 199}) {
    p.SetFrame(target);
    engine::Engine::StepFrames(1, kStep);
    EXPECT_EQ(p.frame(), target);
    ExpectPictureIsFrame(p);
  }
  // Every answer is a part (206) of the file; some start in its middle.
  size_t parts = 0, partial = 0;
  for (const std::string& line : log.Texts()) {
    if (line.rfind("catalive-server: GET " + file + " ", 0) != 0) continue;
    ++parts;
    EXPECT_NE(line.find(" 206 "), std::string::npos) << line;
    if (std::stoull(line.substr(line.rfind(' ') + 1)) < size) ++partial;
  }
  EXPECT_GE(parts, 2u);
  EXPECT_GE(partial, 1u);
  EXPECT_TRUE(errors_.empty());
}

TEST_F(VideoPlayerTest, EndRaisesLoopPointAndStopsOrLoops) {
  for (bool looping : {false, true}) {
    loops_ = 0;
    VideoPlayer& p = *MakePlayer(server_ + "/media/video_box-240.mp4");
    p.isLooping = looping;
    ASSERT_TRUE(Prepare(p));
    p.SetFrame(290);
    p.Play();
    engine::Engine::StepFrames(30, kStep);  // 0.6 s: past the end (frame 299 ends at 12 s)
    EXPECT_EQ(loops_, 1);
    if (looping) {
      EXPECT_TRUE(p.isPlaying());
      EXPECT_LT(p.frame(), 10);
      ExpectPictureIsFrame(p);
    } else {
      EXPECT_FALSE(p.isPlaying());
      EXPECT_EQ(p.frame(), 299);
      ExpectPictureIsFrame(p);
      // Playing again starts from the beginning.
      p.Play();
      engine::Engine::StepFrames(1, kStep);
      EXPECT_LE(p.frame(), 1);
      EXPECT_TRUE(p.isPlaying());
    }
    EXPECT_TRUE(errors_.empty());
    engine::SceneObject::Destroy(object_);
    engine::Engine::StepFrames(1, kStep);
  }
}

TEST_F(VideoPlayerTest, PlayBeforePreparedStartsWhenReadyAndStopForgetsTheStream) {
  VideoPlayer& p = *MakePlayer(server_ + "/media/video_fruits-240.webm");
  p.Play();  // prepares
  EXPECT_TRUE(p.isPlaying());
  engine::Engine::StepFrames(1, kStep);
  EXPECT_TRUE(p.isPrepared());
  engine::Engine::StepFrames(25, kStep);
  EXPECT_GT(p.frame(), 5);
  ExpectPictureIsFrame(p);
  // Every pixel of a row is converted, whatever the width (426 is no multiple of 16).
  const VideoPicture& picture = *p.picture();
  const size_t lastPixel = (static_cast<size_t>(picture.height / 2) * static_cast<size_t>(picture.width) + static_cast<size_t>(picture.width - 1)) * 4;
  EXPECT_EQ(picture.pixels[lastPixel + 3], 255);
  EXPECT_GT(picture.pixels[lastPixel + 1], 100);  // the fruits' green
  p.Stop();
  EXPECT_FALSE(p.isPlaying());
  EXPECT_FALSE(p.isPrepared());
  EXPECT_EQ(p.frame(), -1);
  EXPECT_EQ(p.picture(), nullptr);
  EXPECT_EQ(render::CameraPictures::Find(camera_->Handle()), nullptr);
  // Disabling stops as well; enabling and playing starts over.
  p.Play();
  engine::Engine::StepFrames(3, kStep);
  EXPECT_TRUE(p.isPlaying());
  p.SetEnabled(false);
  EXPECT_FALSE(p.isPrepared());
  p.SetEnabled(true);
  p.Play();
  engine::Engine::StepFrames(2, kStep);
  EXPECT_TRUE(p.isPrepared());
  EXPECT_LE(p.frame(), 2);
}

// A listener may stop the player from inside any notification.
TEST_F(VideoPlayerTest, ListenersMayStopThePlayer) {
  VideoPlayer& p = *MakePlayer(server_ + "/media/video_box-240.mp4");
  int stopsAt = 3;
  p.frameReady.AddListener([&](VideoPlayer& player, int64_t frame) {
    if (frame == stopsAt) player.Stop();
  });
  p.Play();
  engine::Engine::StepFrames(20, kStep);
  EXPECT_FALSE(p.isPrepared());
  EXPECT_FALSE(p.isPlaying());
  // The first picture's report, before playing.
  stopsAt = 0;
  p.Prepare();
  engine::Engine::StepFrames(3, kStep);
  EXPECT_FALSE(p.isPrepared());
  p.prepareCompleted.AddListener([](VideoPlayer& player) { player.Stop(); });
  p.Play();
  engine::Engine::StepFrames(3, kStep);
  EXPECT_FALSE(p.isPrepared());
  EXPECT_TRUE(errors_.empty());
}

// Stopping or destroying a player while it still opens a slow stream returns at once.
TEST_F(VideoPlayerTest, StopAndDestroyDuringPrepare) {
  contentserver::ContentServerOptions slow;
  slow.delay = std::chrono::milliseconds(3000);
  const std::string url = StartServer(slow) + "/media/video_box-240.mp4";
  VideoPlayer& p = *MakePlayer(url);
  p.Prepare();
  // Most likely the request is on its way by now; the outcome is the same either way.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  p.Stop();
  EXPECT_FALSE(p.isPrepared());
  p.Play();
  engine::SceneObject::Destroy(object_);
  object_ = nullptr;
  engine::Engine::StepFrames(1, kStep);
  EXPECT_TRUE(errors_.empty());
}

// Bad streams end in an error report with a clear text, and the player can still be stopped.
struct BadCase {
  const char* name;
  std::function<std::string(VideoPlayerTest&, const fs::path&)> make;  // the address to play
  std::vector<std::string> fragments;  // one of them is in the error text
};

class BadStreams : public VideoPlayerTest, public ::testing::WithParamInterface<BadCase> {
 public:
  std::string Server(contentserver::ContentServerOptions o, const fs::path& root) { return StartServer(o, root); }
  const std::string& server() const { return server_; }
};

TEST_P(BadStreams, ReportAnErrorAndStaySafe) {
  const BadCase& c = GetParam();
  engine::LogCapture log;
  const std::string url = c.make(*this, dir_);
  VideoPlayer& p = *MakePlayer(url);
  p.Play();
  engine::Engine::StepUntil([&] { return !errors_.empty(); }, 1000, kStep);
  ASSERT_EQ(errors_.size(), 1u) << "no error for " << url;
  bool named = false;
  for (const std::string& f : c.fragments) named = named || errors_[0].find(f) != std::string::npos;
  EXPECT_TRUE(named) << errors_[0];
  EXPECT_TRUE(log.ContainsFragment("VideoPlayer: " + errors_[0]));
  EXPECT_FALSE(p.isPlaying());
  engine::Engine::StepFrames(5, kStep);
  EXPECT_EQ(errors_.size(), 1u);  // reported once
  p.Stop();
  engine::Engine::StepFrames(1, kStep);
}

std::string CopyPart(const fs::path& from, const fs::path& to, double fraction) {
  const std::string bytes = ReadFile(from);
  WriteFile(to, bytes.substr(0, static_cast<size_t>(static_cast<double>(bytes.size()) * fraction)));
  return to.string();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadStreams,
    ::testing::Values(
        BadCase{"NotFound", [](VideoPlayerTest& t, const fs::path&) { return static_cast<BadStreams&>(t).server() + "/media/missing.mp4"; },
                {"Cannot open", "404"}},
        BadCase{"NotAVideo",
                [](VideoPlayerTest& t, const fs::path& dir) {
                  fs::create_directories(dir / "www");
                  WriteFile(dir / "www/notes.mp4", std::string(20000, 'x') + "this is text, not a video\n");
                  return static_cast<BadStreams&>(t).Server({}, dir / "www") + "/notes.mp4";
                },
                {"Cannot open", "Invalid data"}},
        BadCase{"UnsupportedCodec",
                [](VideoPlayerTest&, const fs::path& dir) {
                  // A WebM whose video track names a codec nobody knows.
                  std::string bytes = ReadFile(kSamples / "media/video_box-240.webm");
                  const size_t at = bytes.find("V_VP8");
                  if (at != std::string::npos) bytes.replace(at, 5, "V_QQ8");
                  WriteFile(dir / "odd.webm", bytes);
                  return (dir / "odd.webm").string();
                },
                {"Unsupported video codec"}},
        BadCase{"TruncatedFile",
                [](VideoPlayerTest&, const fs::path& dir) { return CopyPart(kSamples / "media/video_box-240.mp4", dir / "cut.mp4", 0.4); },
                {"ends early"}},
        BadCase{"ServerStopsMidStream",
                [](VideoPlayerTest& t, const fs::path&) {
                  contentserver::ContentServerOptions o;
                  o.dropAfterBytes = 120000;
                  return static_cast<BadStreams&>(t).Server(o, kSamples) + "/media/video_fruits-240.mp4";
                },
                {"ends early", "failed"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The renderer shows the picture in the target camera's view, fitted inside it.
class VideoDrawTest : public render::test::OffscreenTest {};

TEST_F(VideoDrawTest, PictureFillsTheCameraViewLetterboxed) {
  engine::Camera* camera = AddCamera({1, 0, 0, 1});
  auto* p = camera->gameObject().AddComponent<VideoPlayer>();
  p->url = (kSamples / "media/video_box-480.mp4").string();
  p->targetCamera = camera;
  p->Prepare();
  engine::Engine::StepFrames(2, 1.0 / 30);
  p->SetFrame(37);
  render::ImageData frame = Draw();
  ASSERT_EQ(p->frame(), 37);
  // 854x480 in 320x240: 320x180 with red bars of 30 rows above and below.
  auto at = [&](int x, int y) { return &frame.pixels[(static_cast<size_t>(y) * frame.width + x) * 4]; };
  EXPECT_GT(at(160, 10)[0], 200);
  EXPECT_LT(at(160, 10)[2], 50);
  EXPECT_GT(at(160, 230)[0], 200);
  // The picture's blue background reaches both sides, and the bar code fills its bottom strip: 37 = bits 0, 2, 5.
  for (int x : {0, 40, 319}) EXPECT_GT(at(x, 60)[2], at(x, 60)[0] + 40) << "column " << x;
  const int stripY = 30 + 180 - 180 / 16;
  for (int k = 0; k < 12; ++k) {
    const int x = k * 320 / 12 + 320 / 24;
    const bool set = (37 >> k) & 1;
    EXPECT_EQ(at(x, stripY)[0] > 128, set) << "block " << k;
  }
  std::string error;
  EXPECT_TRUE(frame.WritePng((fs::temp_directory_path() / "catalive-video-letterbox.png").string(), error)) << error;
}

// After a seek the sound starts exactly at the sought frame's time: nothing from before it is queued.
TEST(MediaDecoderTest, SoundAfterASeekStartsAtTheSoughtFrame) {
  detail::MediaDecoder d((kSamples / "media/video_box-240.mp4").string(), true);
  d.WaitOpened(15000);
  ASSERT_TRUE(d.info()) << d.error();
  ASSERT_TRUE(d.info()->hasAudio);
  for (int64_t target : {150, 40, 151}) {
    d.Seek(target);
    ASSERT_TRUE(d.WaitForFrames(0, 15000));
    ASSERT_NE(d.Front(), nullptr);
    EXPECT_EQ(d.Front()->index, target);
    detail::AudioRing& ring = *d.audio();
    ASSERT_TRUE(ring.WaitFor(4800, 15000));
    // At the sought time, or within one sound packet after it when the file holds none across it.
    const double start = ring.PlayedTime(), want = static_cast<double>(target) / 25.0;
    EXPECT_GE(start, want - 1e-9);
    EXPECT_LT(start, want + 1024.0 / 48000);
    std::vector<float> out(480 * 2);
    EXPECT_EQ(ring.Read(out.data(), 480), 480u);
    EXPECT_NEAR(ring.PlayedTime(), start + 0.01, 1e-9);
  }
  EXPECT_LE(d.queueHighWater(), detail::kMaxFrames);
}

TEST(AudioRingTest, StaleSoundIsRefusedAndTheClockCountsWhatWasRead) {
  detail::AudioRing ring(1000);
  EXPECT_TRUE(ring.Push(0, 1.0, std::vector<float>(200 * 2, 0.5f)));
  ring.Reset(1, 3.0);
  EXPECT_FALSE(ring.Push(0, 1.5, std::vector<float>(200 * 2, 0.5f)));  // from before the seek
  EXPECT_EQ(ring.BufferedFrames(), 0u);
  std::vector<float> out(1000 * 2, 9.0f);
  EXPECT_EQ(ring.Read(out.data(), 100), 0u);  // a stall: the clock holds
  EXPECT_DOUBLE_EQ(ring.PlayedTime(), 3.0);
  EXPECT_TRUE(ring.Push(1, 3.0, std::vector<float>(480 * 2, 0.25f)));
  EXPECT_EQ(ring.Read(out.data(), 100), 100u);
  EXPECT_FLOAT_EQ(out[0], 0.25f);
  EXPECT_NEAR(ring.PlayedTime(), 3.0 + 100.0 / 48000, 1e-12);
  EXPECT_FALSE(ring.ended());
  ring.SetEnded(1);
  EXPECT_FALSE(ring.ended());  // not before all was read
  EXPECT_EQ(ring.Read(out.data(), 100), 100u);
  EXPECT_EQ(ring.Read(out.data(), 1000), 280u);
  EXPECT_TRUE(ring.ended());
}

// Headless, the platform's movie player only logs what it would play.
TEST(MoviePlayerTest, HeadlessLogsThePath) {
  engine::LogCapture log;
  MoviePlayer::SetHeadless(true);
  MoviePlayer::ResetPlayed();
  EXPECT_TRUE(MoviePlayer::Play("/videos/intro.mp4"));
  EXPECT_TRUE(log.Contains("MoviePlayer: playing /videos/intro.mp4"));
  ASSERT_EQ(MoviePlayer::played().size(), 1u);
  EXPECT_EQ(MoviePlayer::played()[0], "/videos/intro.mp4");
}

}  // namespace
}  // namespace video
