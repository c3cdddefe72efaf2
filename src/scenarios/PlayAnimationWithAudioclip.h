#pragma once
// Plays a clip with its sound. Play() plays the clip and starts the sound once the clip is playing;
// when the clip stops, waits timeToWaitAfterAnimation seconds and raises OnAnimationFinished. Stop()
// stops both and raises it at once. Scene data hears it through finishedMachine, which receives the
// event finishedEventName.
//
// PlayAnimationWithAudioclipFireFighter does the same on a state machine: on enable it resets through
// its AnimatorReset and plays the state "FirstFrame"; on entering "FirstFrame" it sets the bool
// "Start" and restarts its particle object; it plays its sound once the state "Animation" runs;
// OnAnimatiorStateFinished() returns to "FirstFrame" after 4 s; disabling stops the sound.

#include "animation/Animation.h"
#include "animation/Animator.h"
#include "engine/AudioSource.h"
#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/SceneObject.h"
#include "engine/TypeRegistry.h"
#include "scenarios/AnimatorReset.h"
#include "visualfsm/VisualStateMachine.h"

#include <string>

class PlayAnimationWithAudioclip : public engine::Component {
 public:
  engine::Ref<engine::Animation> animation;  // empty: the clip player on this object
  std::string clipName;                      // empty: its default clip
  engine::Ref<engine::AudioSource> audioSource;
  float timeToWaitAfterAnimation = 4.0f;
  engine::Event<> OnAnimationFinished;
  engine::Ref<visualfsm::VisualStateMachine> finishedMachine;
  std::string finishedEventName = "OnAnimationFinished";
  static void Reflect(engine::TypeBuilder<PlayAnimationWithAudioclip>& t);

  void Play();
  void Stop();

 protected:
  void Update() override;

 private:
  engine::Animation* Player() const;
  void Raise();
  enum class Phase { Idle, Starting, Playing, Waiting };
  Phase phase_ = Phase::Idle;
  float waitLeft_ = 0.0f;
};

class PlayAnimationWithAudioclipFireFighter : public engine::Component {
 public:
  engine::Ref<engine::Animator> animator;  // empty: the one on this object
  engine::Ref<AnimatorReset> animatorReset;
  engine::Ref<engine::SceneObject> particleObject;
  engine::Ref<engine::AudioSource> audioSource;
  static void Reflect(engine::TypeBuilder<PlayAnimationWithAudioclipFireFighter>& t);

  void OnAnimatiorStateFinished();
  void ReturnToFirstFrame();

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

 private:
  bool inFirstFrame_ = false;
  bool inAnimation_ = false;
};
