/*
 * Declares a component that joins a clip, settable through reflection, with an audio source looked
 * up at run time.
 */
#pragma once
// Plays the menu sound on PlayMenuSoundMessage, layered over any sound still playing.

#include "app/Messages.h"
#include "engine/Assets.h"
#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/TypeRegistry.h"
#include "ui/UIWidgets.h"

#include <memory>

class SoundController : public engine::Component {
 public:
  std::shared_ptr<engine::AudioClip> MenuSound;
  engine::AudioSource* audioSource() const { return audioSource_.Get(); }
  static void Reflect(engine::TypeBuilder<SoundController>& t);

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  void OnPlayMenuSound(const PlayMenuSoundMessage&);
  // Empty until Awake fills it, and still empty afterwards if the scene object has no audio
  // source.
  engine::Ref<engine::AudioSource> audioSource_;
};
