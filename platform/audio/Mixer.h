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

  // Adds the next frames of every voice into out (interleaved stereo), after zeroing it.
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
  };
  struct Group {
    float volume = 1.0f, from = 1.0f, to = 1.0f;
    double elapsed = 0, duration = 0;
  };
  std::vector<Voice> voices_;
  std::vector<float> streamScratch_;
  std::map<std::string, Group> groups_;
  float master_ = 1.0f;
  int nextId_ = 1;
};

}  // namespace audio
