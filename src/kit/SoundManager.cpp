/*
 * Plays clips by id through a single source, so a new sound replaces the one before it.
 */
#include "kit/SoundManager.h"

#include "engine/Log.h"
#include "kit/KitFieldCodecs.h"
#include "kit/KitSupport.h"

namespace Raziroradu::Modules::Sound {

void SoundManager::Reflect(engine::TypeBuilder<SoundManager>& t) {
  t.Field("Source", &SoundManager::Source).Field("Sounds", &SoundManager::Sounds);
  t.Operation("PlayAudioById", &SoundManager::PlayAudioById);
}

void SoundManager::Awake() {
  // The latest manager to wake becomes the shared instance, replacing an earlier one.
  instance_ = engine::Ref<SoundManager>(this);
  if (!Source) Source = engine::Ref<engine::AudioSource>(gameObject().GetComponent<engine::AudioSource>());
  if (!Source) Core::WarnField(*this, "Source", "no audio source given or found; nothing will play");
}

void SoundManager::PlayAudioById(const std::string& id) {
  for (const auto& entry : Sounds) {
    // The first match wins, so a later entry with the same id is not reached.
    if (entry.Id == id) {
      PlayAudioClip(entry.Clip);
      return;
    }
  }
  engine::Log::Error("SoundManager clip with id: " + id + " not found!");
}

void SoundManager::PlayAudioClip(const std::shared_ptr<engine::AudioClip>& clip) {
  engine::AudioSource* source = Source.Get();
  if (!source) return;
  // The old sound is stopped before its clip is swapped, and the new one starts afterwards.
  source->Stop();
  source->clip = clip;
  source->Play();
}

}  // namespace Raziroradu::Modules::Sound
