// What the mixer's sum sounds like at the edges: starts, stops, pauses, volume changes and loud sums,
// rendered by the real mixer into buffers and checked for cuts (clicks) and clipping.
#include "audio/Mixer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace audio {
namespace {

constexpr float kPi = 3.14159265f;

std::shared_ptr<ClipData> Sine(float hz, float amplitude, double seconds) {
  auto clip = std::make_shared<ClipData>();
  const auto n = static_cast<size_t>(seconds * kSampleRate);
  clip->samples.resize(n * 2);
  for (size_t i = 0; i < n; ++i) clip->samples[i * 2] = clip->samples[i * 2 + 1] = amplitude * std::sin(2 * kPi * hz * i / kSampleRate);
  return clip;
}

std::shared_ptr<ClipData> Level(float level, double seconds) {
  auto clip = std::make_shared<ClipData>();
  clip->samples.assign(static_cast<size_t>(seconds * kSampleRate) * 2, level);
  return clip;
}

// Mixes blocks and appends them (left side only) to a running recording.
struct Render {
  Mixer mixer;
  std::vector<float> left;
  void Mix(size_t frames) {
    std::vector<float> block(frames * 2);
    mixer.Mix(block.data(), frames);
    for (size_t i = 0; i < frames; ++i) left.push_back(block[i * 2]);
  }
  float LargestStep(size_t from, size_t to) const {
    float step = 0;
    for (size_t i = std::max<size_t>(from, 1); i < std::min(to, left.size()); ++i) step = std::max(step, std::abs(left[i] - left[i - 1]));
    return step;
  }
};

// A 1 kHz sine at half scale moves at most 2*pi*1000/48000*0.5 = 0.065 from one sample to the next.
constexpr float kSineStep = 2 * kPi * 1000 / kSampleRate * 0.5f;

TEST(MixerEdges, StopPauseAndResumeFadeInsteadOfCuttingTheWave) {
  struct Case {
    const char* what;
    void (*act)(Mixer&, int);
  };
  const Case cases[] = {
      {"stop", [](Mixer& m, int v) { m.Stop(v); }},
      {"pause", [](Mixer& m, int v) { m.SetPaused(v, true); }},
      {"hold (app in the background)", [](Mixer& m, int) { m.SetHeld(true); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Render r;
    VoiceParams p;
    p.loop = true;
    const int voice = r.mixer.Play(Sine(1000, 0.5f, 0.1), p);
    r.Mix(1212);  // ends a quarter period past a whole one: the wave stands at its crest
    ASSERT_NEAR(r.left.back(), 0.5f, 0.01f);
    c.act(r.mixer, voice);
    r.Mix(1000);
    EXPECT_LE(r.LargestStep(1000, 2212), kSineStep * 1.2f) << "the wave was cut off";
    // Silent once the fade is over.
    for (size_t i = 1212 + Mixer::kFadeFrames + 1; i < r.left.size(); ++i) ASSERT_EQ(r.left[i], 0.0f) << i;
    if (std::string(c.what) == "stop") {
      EXPECT_FALSE(r.mixer.IsPlaying(voice));
      EXPECT_EQ(r.mixer.voiceCount(), 0u);
      continue;
    }
    EXPECT_TRUE(r.mixer.IsPlaying(voice));
    // Going on again fades in from where it paused.
    r.mixer.SetPaused(voice, false);
    r.mixer.SetHeld(false);
    r.Mix(1000);
    EXPECT_LE(r.LargestStep(2200, 3212), kSineStep * 1.2f) << "the wave came back with a jump";
    float peak = 0;
    for (size_t i = 2212 + Mixer::kFadeFrames; i < r.left.size(); ++i) peak = std::max(peak, std::abs(r.left[i]));
    EXPECT_NEAR(peak, 0.5f, 0.01f);
  }
}

TEST(MixerEdges, AClipThatBeginsAwayFromZeroStartsWithoutAJump) {
  Render r;
  r.mixer.Play(Level(0.5f, 0.1), {});
  r.Mix(480);
  EXPECT_LT(r.left[0], 0.01f);
  EXPECT_LE(r.LargestStep(0, 480), 0.5f / Mixer::kFadeFrames * 1.01f);
  EXPECT_FLOAT_EQ(r.left[Mixer::kFadeFrames + 1], 0.5f);
}

TEST(MixerEdges, AVolumeOrPanChangeGlidesOverTheNextBlock) {
  Render r;
  VoiceParams p;
  p.loop = true;
  const int voice = r.mixer.Play(Level(0.5f, 0.1), p);
  r.Mix(800);
  p.volume = 0.0f;
  r.mixer.Update(voice, p);  // a source that moved out of hearing in one frame
  r.Mix(800);
  EXPECT_LE(r.LargestStep(800, 1600), 0.5f / 800 * 1.01f);
  EXPECT_NEAR(r.left[1200], 0.25f, 0.01f);
  EXPECT_NEAR(r.left.back(), 0.0f, 0.001f);
}

TEST(MixerEdges, LoudSumsAreTurnedDownInsteadOfClipped) {
  // Three voices in phase, each at 0.6: a sum of 1.8 that a plain clamp flattens at full scale.
  Render r;
  for (int i = 0; i < 3; ++i) r.mixer.Play(Sine(200, 0.6f, 0.2), {});
  r.Mix(4800);
  size_t clipped = 0;
  float peak = 0;
  for (float v : r.left) {
    clipped += std::abs(v) >= 0.999f;
    peak = std::max(peak, std::abs(v));
  }
  EXPECT_EQ(clipped, 0u);
  EXPECT_NEAR(peak, Mixer::kLimitThreshold, 1e-4f) << "loud stays loud";
  // After the first crest the wave keeps its shape: the same gain (within a little ripple) all along.
  auto input = Sine(200, 1.8f, 0.2);
  float lo = 1, hi = 0;
  for (size_t i = 480; i < 4800; ++i) {
    const float in = input->samples[i * 2];
    if (std::abs(in) < 0.2f) continue;
    lo = std::min(lo, r.left[i] / in);
    hi = std::max(hi, r.left[i] / in);
  }
  EXPECT_NEAR(lo, Mixer::kLimitThreshold / 1.8f, 0.02f);
  EXPECT_LT(hi - lo, 0.02f);
  // A quiet voice alone is left as it is.
  Render quiet;
  quiet.mixer.Play(Sine(200, 0.5f, 0.1), {});
  quiet.Mix(2400);
  auto alone = Sine(200, 0.5f, 0.1);
  for (size_t i = Mixer::kFadeFrames; i < 2400; ++i) ASSERT_FLOAT_EQ(quiet.left[i], alone->samples[i * 2]) << i;
}

}  // namespace
}  // namespace audio
