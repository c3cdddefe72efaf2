/*
 * Finds the audio source on its own scene object in Awake and plays the clip through it when a
 * PlayMenuSoundMessage arrives, until OnDestroy ends the subscription.
 */
#include "app/SoundController.h"

#include "engine/FieldCodec.h"
#include "engine/SceneObject.h"
#include "msgbus/MessageBus.h"

using msgbus::MessageBus;

void SoundController::Awake() {
  audioSource_ = engine::Ref<engine::AudioSource>(gameObject().GetComponent<engine::AudioSource>());
  MessageBus::AddListener(this, &SoundController::OnPlayMenuSound);
}

void SoundController::OnDestroy() { MessageBus::RemoveListener(this, &SoundController::OnPlayMenuSound); }

void SoundController::OnPlayMenuSound(const PlayMenuSoundMessage&) {
  // Without an audio source the message has no effect.
  if (audioSource_) audioSource_->PlayOneShot(MenuSound);
}

void SoundController::Reflect(engine::TypeBuilder<SoundController>& t) { t.Field("MenuSound", &SoundController::MenuSound); }
