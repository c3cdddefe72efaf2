#pragma once
// StopSound stops its sound as soon as its clip player no longer plays.
// PlaySoundStateMachineBehaviour (a state behaviour) plays its clip on the audio source of the
// state machine's object when the state is entered.

#include "animation/Animation.h"
#include "animation/StateMachineBehaviour.h"
#include "animation/StateMachineBehaviourRegistry.h"
#include "engine/AudioSource.h"
#include "engine/Component.h"
#include "engine/TypeRegistry.h"

#include <memory>

class StopSound : public engine::Component {
 public:
  engine::Ref<engine::Animation> animation;  // empty: the clip player on this object
  engine::Ref<engine::AudioSource> audioSource;  // empty: the source on this object
  static void Reflect(engine::TypeBuilder<StopSound>& t);

 protected:
  void Update() override;
};

class PlaySoundStateMachineBehaviour : public engine::StateMachineBehaviour {
 public:
  std::shared_ptr<engine::AudioClip> clip;
  float volume = 1.0f;
  static void Reflect(engine::BehaviourTypeBuilder<PlaySoundStateMachineBehaviour>& t) {
    t.Field("clip", &PlaySoundStateMachineBehaviour::clip).Field("volume", &PlaySoundStateMachineBehaviour::volume);
  }
  void OnStateEnter(engine::Animator& animator, const engine::AnimatorStateInfo& stateInfo, int layerIndex) override;

 private:
  bool warned_ = false;
};
