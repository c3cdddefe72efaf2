#pragma once
// Plays clips; every play is recorded until real sound output exists.

#include "engine/Assets.h"
#include "engine/Component.h"
#include "engine/TypeRegistry.h"

#include <memory>
#include <string>
#include <vector>

namespace engine {

class AudioSource : public Component {
 public:
  std::shared_ptr<AudioClip> clip;
  float volume = 1.0f;
  bool playOnAwake = false;

  struct PlayRecord {
    std::string clip;
    double time;
    bool oneShot;
  };
  void Play();
  // Layers the clip over whatever plays already.
  void PlayOneShot(const std::shared_ptr<AudioClip>& oneShot, float volumeScale = 1.0f);
  void Stop();
  bool isPlaying() const;
  const std::vector<PlayRecord>& plays() const { return plays_; }
  static void Reflect(TypeBuilder<AudioSource>& t);

 protected:
  void Awake() override;

 private:
  std::vector<PlayRecord> plays_;
  double playingUntil_ = -1.0;
};

}  // namespace engine
