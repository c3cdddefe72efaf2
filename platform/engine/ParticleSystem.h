#pragma once
// A particle effect's playing state. Drawing particles is the renderer's business; the logic only
// starts and stops effects and asks whether they play.

#include "engine/Component.h"
#include "engine/TypeRegistry.h"

namespace engine {

class ParticleSystem : public Component {
 public:
  bool playOnAwake = false;
  float duration = 1.0f;
  bool loop = true;

  void Play();
  void Stop();
  bool isPlaying() const;
  int playCount() const { return playCount_; }
  static void Reflect(TypeBuilder<ParticleSystem>& t);

 protected:
  void Awake() override;

 private:
  bool playing_ = false;
  double startedAt_ = 0.0;
  int playCount_ = 0;
};

}  // namespace engine
