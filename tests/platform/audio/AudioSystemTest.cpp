/*
 * Steps the engine frame by frame on a manual clock and inspects the sound that comes out, so
 * expectations become sample positions and levels. The fixture writes a tone to a temporary
 * folder, loads it through the asset database, plays it from an AudioSource and reads back a
 * stereo recording that grows with the stepped time. The Mixer tests need no engine: they mix
 * blocks directly and check group volumes and stream voices by arithmetic. The audio system and
 * the engine are shared state, so the fixture puts both back after each test.
 */
#include "audio/AudioSystem.h"

#include "engine/Application.h"
#include "engine/Assets.h"
#include "engine/Engine.h"
#include "engine/SceneManager.h"
#include "engine/SceneObject.h"
#include "engine/Time.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <filesystem>

namespace audio {
namespace {

namespace fs = std::filesystem;

// A 0.25 s, 1 kHz tone at half scale, mono 24 kHz (so loading resamples and spreads it).
std::string WriteTone(const fs::path& dir) {
  const fs::path path = dir / "tone.wav";
  SF_INFO info{};
  info.samplerate = 24000;
  info.channels = 1;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
  // 6000 frames at 24000 a second are 0.25 s. With one channel a frame is a single float, so the
  // vector's size is also the frame count that sf_writef_float expects.
  std::vector<float> s(6000);
  for (size_t i = 0; i < s.size(); ++i) s[i] = 0.5f * std::sin(2 * 3.14159265f * 1000 * i / 24000.0f);
  sf_writef_float(f, s.data(), static_cast<sf_count_t>(s.size()));
  sf_close(f);
  return path.string();
}

class RecordingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run at the same time out of each other's folder.
    dir_ = fs::temp_directory_path() / ("catalive-audio-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    tone_ = WriteTone(dir_);
    engine::Engine::Reset();
    engine::Engine::SetClock(std::make_shared<engine::ManualClock>());
    engine::SceneManager::CreateScene("Test");
  }
  void TearDown() override {
    AudioSystem::Instance().Stop();
    engine::Engine::Reset();
    engine::AssetDatabase::Clear();
    fs::remove_all(dir_);
  }
  std::shared_ptr<engine::AudioClip> Clip(const std::string& path) {
    std::string error;
    auto clip = engine::AssetDatabase::Load<engine::AudioClip>(path, error, "/");
    EXPECT_TRUE(clip) << error;
    return clip;
  }
  // Runs 1.5 s at 60 frames a second with the clip played at 0.5 s; the recording.
  std::vector<float> RecordScript(const std::string& clipPath) {
    std::string error;
    EXPECT_TRUE(AudioSystem::Instance().Start(OutputKind::Recording, error)) << error;
    auto* source = engine::SceneObject::Create("Sound")->AddComponent<engine::AudioSource>();
    auto clip = Clip(clipPath);
    engine::Engine::StepFrames(30, 1.0 / 60);
    source->PlayOneShot(clip);
    engine::Engine::StepFrames(60, 1.0 / 60);
    // The samples are copied out before Stop and the engine reset, so the result does not depend
    // on what those do to the recording.
    std::vector<float> out = AudioSystem::Instance().recording();
    AudioSystem::Instance().Stop();
    // A fresh engine, clock and scene let a test call this twice and have both runs start from the
    // same state.
    engine::Engine::Reset();
    engine::Engine::SetClock(std::make_shared<engine::ManualClock>());
    engine::SceneManager::CreateScene("Test");
    return out;
  }
  fs::path dir_;
  std::string tone_;
};

// Returns a frame index, not a sample index: samples are interleaved left and right, so index
// 48001 is frame 24000. A recording with nothing above the threshold gives SIZE_MAX.
size_t FirstSound(const std::vector<float>& r) {
  for (size_t i = 0; i < r.size(); ++i) {
    if (std::abs(r[i]) > 1e-4f) return i / 2;
  }
  return SIZE_MAX;
}

TEST_F(RecordingTest, APlayedClipAppearsInTheRecordingAtTheMomentItWasPlayed) {
  const std::vector<float> r = RecordScript(tone_);
  // The clock has moved 90 frames of 1/60 s; the recording holds exactly that much sound.
  ASSERT_EQ(r.size() / 2, static_cast<size_t>(1.5 * kSampleRate));
  const size_t start = FirstSound(r);
  // Played during the frame that ended at 0.5 s: heard from there, within one frame.
  EXPECT_GE(start, static_cast<size_t>(0.5 * kSampleRate));
  // At 48000 frames a second the accepted range is 24000 to 24800, one engine frame being 800
  // audio frames. The width is needed because the clip is started between two engine frames.
  EXPECT_LE(start, static_cast<size_t>((0.5 + 1.0 / 60) * kSampleRate));
  // A quarter of a second of tone at about half scale on both sides, then silence again.
  float peakL = 0, peakR = 0;
  // The tone lasts 12000 frames; the window ends 10 frames early and the silence check below
  // begins 2 frames late, which leaves room for the exact end of the resampled clip.
  for (size_t i = start; i < start + kSampleRate / 4 - 10; ++i) {
    peakL = std::max(peakL, std::abs(r[i * 2]));
    peakR = std::max(peakR, std::abs(r[i * 2 + 1]));
  }
  EXPECT_NEAR(peakL, 0.5f, 0.02f);
  EXPECT_NEAR(peakR, 0.5f, 0.02f);
  for (size_t i = start + kSampleRate / 4 + 2; i < r.size() / 2; ++i) ASSERT_EQ(r[i * 2], 0.0f) << i;
}

TEST_F(RecordingTest, TheSameScriptGivesABitIdenticalRecording) {
  const std::string menu = std::string(CATALIVE_SOURCE_DIR) + "/assets/sounds/MenuClick.wav";
  const std::vector<float> a = RecordScript(menu);
  const std::vector<float> b = RecordScript(menu);
  ASSERT_FALSE(a.empty());
  EXPECT_NE(FirstSound(a), SIZE_MAX) << "the menu sound is audible";
  ASSERT_EQ(a.size(), b.size());
  // Comparing bytes is stricter than comparing floats, which would let 0.0 and -0.0 pass as equal.
  EXPECT_EQ(0, std::memcmp(a.data(), b.data(), a.size() * sizeof(float)));
}

TEST_F(RecordingTest, PitchLoopPauseAndStopShapeWhatIsHeard) {
  std::string error;
  // Only isPlaying is read here, so no recording is needed; the voices still advance with the
  // stepped time.
  ASSERT_TRUE(AudioSystem::Instance().Start(OutputKind::Silent, error)) << error;
  auto* source = engine::SceneObject::Create("Sound")->AddComponent<engine::AudioSource>();
  source->clip = Clip(tone_);
  source->pitch = 2.0f;  // 0.25 s of tone ends after 0.125 s
  source->Play();
  engine::Engine::StepFrames(6, 0.02);  // 0.12 s
  EXPECT_TRUE(source->isPlaying());
  // Eight frames make 0.16 s, past the 0.125 s that the tone lasts at double pitch.
  engine::Engine::StepFrames(2, 0.02);
  EXPECT_FALSE(source->isPlaying());

  source->pitch = 1.0f;
  source->loop = true;
  source->Play();
  engine::Engine::StepFrames(50, 0.02);  // a second: four times round
  EXPECT_TRUE(source->isPlaying());
  source->Pause();
  engine::Engine::StepFrames(50, 0.02);
  EXPECT_TRUE(source->isPlaying()) << "a paused source keeps its place";
  source->Stop();
  EXPECT_FALSE(source->isPlaying());
}

TEST(Mixer, GroupsFollowASnapshotOverItsTransitionTime) {
  Mixer m;
  auto clip = std::make_shared<ClipData>();
  // Sample rate times two seconds times two channels. A constant level makes each output sample
  // equal to 0.5 times the gain in force at that moment.
  clip->samples.assign(kSampleRate * 2 * 2, 0.5f);  // two seconds of a constant level
  VoiceParams p;
  p.group = "Music";
  p.pan = 0;
  ASSERT_NE(m.Play(clip, p), 0);
  // The group starts at full volume and moves to 0 over one second, so each half-second block
  // covers half of the way.
  m.TransitionTo({"Quiet", {{"Music", 0.0f}}}, 1.0f);
  std::vector<float> block(static_cast<size_t>(kSampleRate / 2) * 2);
  m.Mix(block.data(), kSampleRate / 2);
  EXPECT_NEAR(m.GroupVolume("Music"), 0.5f, 1e-4f);
  // The second to last float is the left sample of the last frame: level 0.5 times group volume
  // 0.5.
  EXPECT_NEAR(block[block.size() - 2], 0.25f, 1e-4f);
  m.Mix(block.data(), kSampleRate / 2);
  EXPECT_NEAR(m.GroupVolume("Music"), 0.0f, 1e-6f);
  // The block glides from the last level down to the new one.
  EXPECT_NEAR(block[0], 0.25f, 1e-4f);
  // This index is the left sample of frame 12000, the middle of the block, halfway between 0.25
  // and 0.
  EXPECT_NEAR(block[block.size() / 2], 0.125f, 1e-3f);
  EXPECT_NEAR(block[block.size() - 2], 0.0f, 1e-4f);
}

}  // namespace
}  // namespace audio

namespace audio {
namespace {

// A stream that hands out a constant level and counts what was asked of it.
class ConstantStream : public SampleStream {
 public:
  explicit ConstantStream(size_t available) : available_(available) {}
  // Counts are in frames, so twice as many floats are written. When fewer frames remain than were
  // asked for, the rest of the buffer is left untouched and the short count tells the caller so.
  size_t Read(float* out, size_t frames) override {
    const size_t n = std::min(frames, available_);
    std::fill(out, out + n * 2, 0.5f);
    available_ -= n;
    read_ += n;
    return n;
  }
  size_t read_ = 0;

 private:
  size_t available_;
};

// The 150 frames are used up as 100 in the first block, none while paused and 50 in the third,
// which makes the stream run dry in the middle of a block.
TEST(Mixer, StreamVoicesPlayAtTheirGainPauseWithoutReadingAndGoSilentWhenDry) {
  Mixer m;
  auto stream = std::make_shared<ConstantStream>(150);
  VoiceParams p;
  p.volume = 0.5f;
  p.group = "Video";
  m.SetGroupVolume("Video", 0.8f);
  const int voice = m.PlayStream(stream, p);
  ASSERT_NE(voice, 0);
  std::vector<float> out(200 * 2);
  m.Mix(out.data(), 100);
  // Level 0.5, voice volume 0.5 and group volume 0.8 multiply to 0.2. The first frame must already
  // have it, so a stream voice gets no fade-in, unlike the clip voices in the mixer edge tests.
  EXPECT_FLOAT_EQ(out[0], 0.5f * 0.5f * 0.8f);
  EXPECT_FLOAT_EQ(out[199], 0.5f * 0.5f * 0.8f);
  m.SetPaused(voice, true);
  m.Mix(out.data(), 100);
  EXPECT_EQ(stream->read_, 100u);  // a paused stream is not read: its clock holds
  EXPECT_FLOAT_EQ(out[0], 0.0f);
  m.SetPaused(voice, false);
  m.Mix(out.data(), 100);  // 50 frames left, then silence
  EXPECT_FLOAT_EQ(out[49 * 2], 0.2f);
  EXPECT_FLOAT_EQ(out[50 * 2], 0.0f);
  EXPECT_TRUE(m.IsPlaying(voice));  // a dry stream stays until stopped
  m.Stop(voice);
  EXPECT_FALSE(m.IsPlaying(voice));
}

}  // namespace
}  // namespace audio

namespace audio {
namespace {

class FrameTimingTest : public RecordingTest {};

TEST_F(FrameTimingTest, ASoundStartedDuringAFrameIsHeardFromThatFramesTime) {
  std::string error;
  ASSERT_TRUE(AudioSystem::Instance().Start(OutputKind::Recording, error)) << error;
  auto* source = engine::SceneObject::Create("Sound")->AddComponent<engine::AudioSource>();
  auto clip = Clip(tone_);
  int frame = 0;
  // Starting the sound inside a frame, not between two, is what allows the tight bound below. The
  // counter is raised before the comparison, so the first frame is number 1 and frame 30 falls at
  // 30/60 s.
  const int hook = engine::Engine::AddHook(engine::FramePhase::BeforeRoutines, [&] {
    if (++frame == 30) source->PlayOneShot(clip);  // frame 30 has the time 0.5 s
  });
  engine::Engine::StepFrames(60, 1.0 / 60);
  // The hook refers to local variables, so it is removed before they go out of scope.
  engine::Engine::RemoveHook(hook);
  const size_t start = FirstSound(AudioSystem::Instance().recording());
  EXPECT_GE(start, static_cast<size_t>(0.5 * kSampleRate));
  // The tone's first sample is sin(0), which is silent, so the first audible one comes slightly
  // after frame 24000; four frames allow for that.
  EXPECT_LE(start, static_cast<size_t>(0.5 * kSampleRate) + 4) << "heard a frame early or late";
}

// Three stretches of 0.5 s: playing, in the background, playing again. The recording keeps growing
// with silence while paused, so a time in seconds still maps straight to a sample position.
TEST_F(FrameTimingTest, AnAppInTheBackgroundIsSilentAndGoesOnWhereItWasOnReturn) {
  std::string error;
  ASSERT_TRUE(AudioSystem::Instance().Start(OutputKind::Recording, error)) << error;
  auto* source = engine::SceneObject::Create("Sound")->AddComponent<engine::AudioSource>();
  source->clip = Clip(tone_);
  source->loop = true;
  source->Play();
  engine::Engine::StepFrames(30, 1.0 / 60);
  engine::Application::Pause();
  engine::Engine::StepFrames(30, 1.0 / 60);
  EXPECT_TRUE(source->isPlaying()) << "held, not stopped";
  engine::Application::Resume();
  engine::Engine::StepFrames(30, 1.0 / 60);
  const std::vector<float>& r = AudioSystem::Instance().recording();
  // Largest left-side level between two times. The ranges asked for below start a little after
  // each change, 0.02 s after the pause and 0.05 s after the return, so that fades do not count.
  auto peak = [&](double from, double to) {
    float p = 0;
    for (auto i = static_cast<size_t>(from * kSampleRate); i < static_cast<size_t>(to * kSampleRate); ++i) p = std::max(p, std::abs(r[i * 2]));
    return p;
  };
  EXPECT_NEAR(peak(0.1, 0.5), 0.5f, 0.02f);
  EXPECT_EQ(peak(0.52, 1.0), 0.0f) << "sound went on in the background";
  EXPECT_NEAR(peak(1.05, 1.5), 0.5f, 0.02f);
}

}  // namespace
}  // namespace audio
