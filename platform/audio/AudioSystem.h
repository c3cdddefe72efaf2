#pragma once
// Sound output. Sources play through our mixer; the output pulls from it: the sound device (SDL's
// audio thread asks for blocks), a recording driven by the engine's clock (each frame mixes exactly
// the frame's length, so a script under a manual clock gives the same samples on every run), or
// silence (mixed and dropped, for tests that only ask whether something plays). One instance.

#include "audio/Mixer.h"
#include "engine/AudioSource.h"

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace audio {

enum class OutputKind { Device, Recording, Silent };

class AudioSystem final : public engine::AudioBackend {
 public:
  static AudioSystem& Instance();

  // Installs the mixer behind every AudioSource. A device that cannot open falls back to silence with
  // a warning, so a machine without sound still runs. With `keepRecording`, the device's blocks are kept
  // too, exactly as they were sent to it (and a device that cannot open falls back to a recording).
  bool Start(OutputKind output, std::string& error, bool keepRecording = false);
  void Stop();
  bool started() const { return started_; }
  OutputKind output() const { return output_; }

  // The mixer's state is shared with the device thread; these lock.
  void SetGroupVolume(const std::string& group, float volume);
  void TransitionTo(const Snapshot& snapshot, float seconds);
  float GroupVolume(const std::string& group);

  // The recording so far (interleaved stereo floats at kSampleRate). On the device, read it after Stop.
  const std::vector<float>& recording() const { return recording_; }
  bool WriteRecording(const std::string& path, std::string& error) const;

  // Stream voices (a video's sound), addressed by their voice id.
  int PlayStream(std::shared_ptr<SampleStream> stream, const VoiceParams& params);
  void StopVoice(int voice);
  void PauseVoice(int voice, bool paused);
  void UpdateVoice(int voice, const VoiceParams& params);
  // What to add to the time of the sound mixed so far to get the time of the sound heard now. Under
  // the engine's clock: the time since the last mix (each frame mixes up to its time before its
  // Update, so none within a frame), which is also how much the next mix takes. On the device: the time since its last block minus one block,
  // as a block is heard after it is mixed.
  double ClockCorrection() const;

  // Called with one line per clip started, source stopped, paused or resumed (for --trace-sounds).
  using TraceHook = std::function<void(const std::string&)>;
  void SetTraceHook(TraceHook hook) { trace_ = std::move(hook); }

  int Play(engine::AudioSource& source, const std::shared_ptr<engine::AudioClip>& clip, float volumeScale, bool oneShot) override;
  void StopSource(engine::AudioSource& source) override;
  void PauseSource(engine::AudioSource& source, bool paused) override;
  bool IsPlaying(const engine::AudioSource& source) const override;

 private:
  AudioSystem() = default;
  struct SourceVoices {
    int main = 0;
    std::vector<std::pair<int, float>> oneShots;  // voice and its volume scale
  };
  std::shared_ptr<const ClipData> Clip(const engine::AudioClip& clip);
  VoiceParams ParamsFor(const engine::AudioSource& source, float volumeScale) const;
  void FrameStep();  // sources follow their objects (after the frame's Update)
  void MixStep();    // off the device: mixes up to the frame's time (before the frame's Update)
  void Trace(const engine::AudioSource& source, const std::string& what) const;
  void TraceVoice(int voice, const char* what) const;
  static uint64_t Key(const engine::AudioSource& s);
  static void DeviceCallback(void* user, unsigned char* stream, int length);

  mutable std::mutex mutex_;
  Mixer mixer_;
  std::map<uint64_t, SourceVoices> voices_;
  std::map<std::string, std::shared_ptr<const ClipData>> clips_;
  std::vector<float> recording_;
  std::vector<float> scratch_;
  int64_t framesMixed_ = 0;
  std::atomic<int64_t> lastBlockNs_{0};   // steady clock of the device's last block
  std::atomic<int64_t> lastBlockFrames_{0};
  double startTime_ = 0;
  OutputKind output_ = OutputKind::Silent;
  unsigned device_ = 0;
  bool started_ = false;
  bool hooked_ = false;
  bool keepDeviceBlocks_ = false;
  TraceHook trace_;
};

}  // namespace audio
