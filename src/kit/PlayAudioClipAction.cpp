/*
 * Schedules a sound on execution and starts it in Play, on a source that SetUp guarantees by
 * adding one when none is set.
 */
#include "kit/PlayAudioClipAction.h"

#include "engine/FieldCodec.h"
#include "engine/Log.h"

namespace Raziroradu::Modules::Core {

void PlayAudioClipAction::Reflect(engine::TypeBuilder<PlayAudioClipAction>& t) {
  t.Base<ActionBase>()
      .Field("clip", &PlayAudioClipAction::clip)
      .Field("audioSource", &PlayAudioClipAction::audioSource)
      .Field("delay", &PlayAudioClipAction::delay)
      .Field("lockWhilePlaying", &PlayAudioClipAction::lockWhilePlaying)
      .Operation("Play", &PlayAudioClipAction::Play);
}

void PlayAudioClipAction::SetUp() {
  engine::AudioSource* source = audioSource.Get();
  // A clip already on the given source is enough; the action is deactivated only when neither
  // place has one.
  if (!clip && !(source && source->clip)) Deactivate("Play Audio Clip Action: No audio clip defined!");
  if (!source) {
    engine::Log::Info("No audio source given -> Added one automatically");
    audioSource = engine::Ref<engine::AudioSource>(gameObject().AddComponent<engine::AudioSource>());
  }
}

void PlayAudioClipAction::Play() {
  engine::AudioSource* source = audioSource.Get();
  if (!source) return;
  if (clip) source->clip = clip;
  // The lock looks at the source, so a sound started on it by something else also blocks this one.
  if (lockWhilePlaying && source->isPlaying()) return;
  source->Play();
}

void PlayAudioClipAction::Reset() {
  CancelInvoke("Play");
  if (engine::AudioSource* source = audioSource.Get()) source->Stop();
}

}  // namespace Raziroradu::Modules::Core
