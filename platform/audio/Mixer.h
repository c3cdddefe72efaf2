#pragma once
// Our own mixer: voices (a clip, a read position, speed, gains, looping, pausing) summed into stereo
// floats, with named groups whose volumes move toward a snapshot over time. Pure arithmetic on the
// caller's thread, so the same calls give the same samples on every run.

#include "audio/ClipData.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace audio {

struct VoiceParams {
  float volume = 1.0f;
  float pitch = 1.0f;
  float pan = 0.0f;  // -1 left ... 1 right
  bool loop = false;
  std::string group;
};

// A sound that arrives while it plays (a video's sound track): the mixer asks it for the next frames.
// Read runs under the mixer's lock on whichever thread mixes (the sound device's or the main thread).
class SampleStream {
 public:
  virtual ~SampleStream() = default;
  // Writes up to `frames` interleaved stereo frames at kSampleRate; returns how many it had (the rest is silence).
  virtual size_t Read(float* out, size_t frames) = 0;
};

// Group volumes to move to.
struct Snapshot {
  std::string name;
  std::map<std::string, float> groupVolumes;
};

class Mixer {
 public:
  // Fades of a clip voice's start, pause, resume and stop: short enough not to blunt an attack, long
  // enough that no waveform is cut off (a click).
  static constexpr int kFadeFrames = kSampleRate / 400;  // 2.5 ms
  // A sum beyond this level is turned down (at once) instead of clipped, and the gain comes back up
  // over about this time.
  static constexpr float kLimitThreshold = 0.9f;
  static constexpr float kLimitReleaseSeconds = 0.2f;

  int Play(std::shared_ptr<const ClipData> clip, const VoiceParams& params);
  // A voice that plays a stream until stopped (pitch and looping do not apply).
  int PlayStream(std::shared_ptr<SampleStream> stream, const VoiceParams& params);
  void Stop(int voice);
  void SetPaused(int voice, bool paused);
  bool IsPlaying(int voice) const;  // playing or paused, not yet at its end
  void Update(int voice, const VoiceParams& params);
  void StopAll();

  void SetGroupVolume(const std::string& group, float volume);
  float GroupVolume(const std::string& group) const;
  // Moves every group named in the snapshot to its volume over the given seconds of mixed sound.
  void TransitionTo(const Snapshot& snapshot, float seconds);
  void SetMasterVolume(float v) { master_ = v; }
  // Holds every voice where it is (the app was sent to the background) and lets them go on again.
  void SetHeld(bool held) { held_ = held; }
  bool held() const { return held_; }

  // Adds the next frames of every voice into out (interleaved stereo), after zeroing it. Gains that
  // changed since the last block glide across this one; a sum beyond kLimitThreshold is limited, so it
  // never clips.
  void Mix(float* out, size_t frames);
  size_t voiceCount() const { return voices_.size(); }

 private:
  struct Voice {
    int id;
    std::shared_ptr<const ClipData> clip;
    VoiceParams params;
    std::shared_ptr<SampleStream> stream;
    double position = 0;  // in clip frames
    bool paused = false;
    bool stopping = false;  // fading out, then removed; no longer playing for the caller
    float fade = 0.0f;      // clip voices fade in, out on pause and stop, so no waveform is cut
    float left = -1.0f, right = -1.0f;  // the gains the last block ended with (-1: none yet)
  };
  bool Finished(const Voice& v) const;
  struct Group {
    float volume = 1.0f, from = 1.0f, to = 1.0f;
    double elapsed = 0, duration = 0;
  };
  std::vector<Voice> voices_;
  std::vector<float> streamScratch_;
  std::map<std::string, Group> groups_;
  float master_ = 1.0f;
  bool held_ = false;
  float limitGain_ = 1.0f;
  int nextId_ = 1;
};

}  // namespace audio
