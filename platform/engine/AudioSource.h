#pragma once
// Plays clips; every play is recorded until real sound output exists.

#include "engine/Assets.h"
#include "engine/Component.h"
#include "engine/TypeRegistry.h"

#include <memory>
#include <string>
#include <vector>

namespace engine {

class AudioSource;

// Where sources play for real; the audio facility installs one. Without it sources only record.
class AudioBackend {
 public:
  virtual ~AudioBackend() = default;
  // A voice id (0: could not play).
  virtual int Play(AudioSource& source, const std::shared_ptr<AudioClip>& clip, float volumeScale, bool oneShot) = 0;
  virtual void StopSource(AudioSource& source) = 0;
  virtual void PauseSource(AudioSource& source, bool paused) = 0;
  virtual bool IsPlaying(const AudioSource& source) const = 0;
};

class AudioSource : public Component {
 public:
  std::shared_ptr<AudioClip> clip;
  float volume = 1.0f;
  bool playOnAwake = false;
  float pitch = 1.0f;         // playback speed; 2 is an octave up
  bool loop = false;
  float spatialBlend = 0.0f;  // 0: flat, 1: placed in the world around the listener
  float maxDistance = 20.0f;  // silent beyond this distance when placed in the world
  std::string outputGroup;    // the mix group it plays into; empty: the master

  struct PlayRecord {
    std::string clip;
    double time;
    bool oneShot;
  };
  void Play();
  // Layers the clip over whatever plays already.
  void PlayOneShot(const std::shared_ptr<AudioClip>& oneShot, float volumeScale = 1.0f);
  void Stop();
  void Pause();
  void UnPause();
  bool isPlaying() const;
  static void SetBackend(AudioBackend* backend) { backend_ = backend; }
  static AudioBackend* backend() { return backend_; }
  const std::vector<PlayRecord>& plays() const { return plays_; }
  static void Reflect(TypeBuilder<AudioSource>& t);

 protected:
  void Awake() override;

 private:
  std::vector<PlayRecord> plays_;
  double playingUntil_ = -1.0;
  static inline AudioBackend* backend_ = nullptr;
};

}  // namespace engine
