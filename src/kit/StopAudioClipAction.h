#pragma once
// Stops an audio source (own when empty), whatever it plays.

#include "engine/Assets.h"
#include "engine/AudioSource.h"
#include "kit/ActionBase.h"

#include <memory>

namespace Raziroradu::Modules::Core {

class StopAudioClipAction : public ActionBase {
 public:
  std::shared_ptr<engine::AudioClip> clip;
  engine::Ref<engine::AudioSource> audioSource;

  void Execute() override {
    if (engine::AudioSource* source = audioSource.Get()) source->Stop();
  }
  static void Reflect(engine::TypeBuilder<StopAudioClipAction>& t);

 protected:
  void SetUp() override;
};

}  // namespace Raziroradu::Modules::Core
