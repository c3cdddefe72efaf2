/*
 * Silences a sound source once its clip player goes idle, checked by polling each frame, and plays
 * a one-shot when an animation state is entered.
 */
#include "scenarios/StopSound.h"

#include "animation/Animator.h"
#include "engine/FieldCodec.h"
#include "engine/Log.h"
#include "scenarios/ScenarioSupport.h"

void StopSound::Reflect(engine::TypeBuilder<StopSound>& t) {
  t.Field("animation", &StopSound::animation).Field("audioSource", &StopSound::audioSource);
}

void StopSound::Update() {
  // An unset reference falls back to this object's own component, looked up again on each update.
  engine::Animation* player = animation.Get() ? animation.Get() : gameObject().GetComponent<engine::Animation>();
  engine::AudioSource* source = audioSource.Get() ? audioSource.Get() : gameObject().GetComponent<engine::AudioSource>();
  if (!player || !source) {
    scenarios::WarnOnce(*this, "StopSound", !player ? "no clip player (animation) to watch" : "no audioSource to stop");
    return;
  }
  // Testing the source as well avoids calling Stop() on every idle frame.
  if (!player->isPlaying() && source->isPlaying()) source->Stop();
}

void PlaySoundStateMachineBehaviour::OnStateEnter(engine::Animator& animator, const engine::AnimatorStateInfo& stateInfo, int) {
  auto* source = animator.gameObject().GetComponent<engine::AudioSource>();
  if (!source || !clip) {
    // The flag limits the log to one warning per behaviour instance, however often the state is
    // entered.
    if (!warned_) {
      warned_ = true;
      engine::Log::Warning("PlaySoundStateMachineBehaviour in state '" + stateInfo.name + "' on '" + animator.gameObject().name() +
                           "': " + (!clip ? "no clip set" : "the object has no AudioSource"));
    }
    return;
  }
  source->PlayOneShot(clip, volume);
}
