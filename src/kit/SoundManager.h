#pragma once
// The scene's sound library: plays clips by identifier on one audio source (its own object's when
// Source is empty). Instance is the latest created library.

#include "engine/AudioSource.h"
#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/TypeRegistry.h"
#include "kit/KitRecords.h"

#include <memory>
#include <string>
#include <vector>

namespace Raziroradu::Modules::Sound {

class SoundManager : public engine::Component {
 public:
  engine::Ref<engine::AudioSource> Source;
  std::vector<SoundAssetData> Sounds;

  static SoundManager* Instance() { return instance_.Get(); }
  // The first entry with exactly this identifier; an unknown one is logged and plays nothing.
  void PlayAudioById(const std::string& id);
  // Makes the clip the source's and plays it from the start, cutting off what played.
  void PlayAudioClip(const std::shared_ptr<engine::AudioClip>& clip);
  static void Reflect(engine::TypeBuilder<SoundManager>& t);

 protected:
  void Awake() override;

 private:
  static inline engine::Ref<SoundManager> instance_;
};

}  // namespace Raziroradu::Modules::Sound
