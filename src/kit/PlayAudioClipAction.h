#pragma once
// Plays a clip on an audio source `delay` seconds after each execution (each execution plays once);
// with lockWhilePlaying a sound still playing is neither restarted nor overlapped. Reset cancels what
// is pending and stops the source. Without a source it adds one to its own object.

#include "engine/Assets.h"
#include "engine/AudioSource.h"
#include "kit/ActionBase.h"

#include <memory>

namespace Raziroradu::Modules::Core {

class PlayAudioClipAction : public ActionBase {
 public:
  std::shared_ptr<engine::AudioClip> clip;
  engine::Ref<engine::AudioSource> audioSource;
  float delay = 0.0f;
  bool lockWhilePlaying = false;

  void Execute() override { Invoke("Play", delay); }
  void Reset() override;
  void Play();
  static void Reflect(engine::TypeBuilder<PlayAudioClipAction>& t);

 protected:
  void SetUp() override;
};

}  // namespace Raziroradu::Modules::Core
