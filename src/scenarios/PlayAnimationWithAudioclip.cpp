/*
 * Couples an animation with a sound in two ways. The first class steps a clip player through the
 * phases idle, starting, playing and waiting, and reports the end to its listeners and a state
 * machine. The second watches an animator's current state each frame and acts only on the frame in
 * which a state is entered.
 */
#include "scenarios/PlayAnimationWithAudioclip.h"

#include "engine/FieldCodec.h"
#include "engine/Time.h"
#include "scenarios/ScenarioSupport.h"

void PlayAnimationWithAudioclip::Reflect(engine::TypeBuilder<PlayAnimationWithAudioclip>& t) {
  t.Field("animation", &PlayAnimationWithAudioclip::animation)
      .Field("clipName", &PlayAnimationWithAudioclip::clipName)
      .Field("audioSource", &PlayAnimationWithAudioclip::audioSource)
      .Field("timeToWaitAfterAnimation", &PlayAnimationWithAudioclip::timeToWaitAfterAnimation)
      .Field("finishedMachine", &PlayAnimationWithAudioclip::finishedMachine)
      .Field("finishedEventName", &PlayAnimationWithAudioclip::finishedEventName)
      .Operation("Play", &PlayAnimationWithAudioclip::Play)
      .Operation("Stop", &PlayAnimationWithAudioclip::Stop);
}

engine::Animation* PlayAnimationWithAudioclip::Player() const {
  if (auto* a = animation.Get()) return a;
  return gameObject().GetComponent<engine::Animation>();
}

void PlayAnimationWithAudioclip::Play() {
  engine::Animation* player = Player();
  if (!player) {
    scenarios::WarnOnce(*this, "PlayAnimationWithAudioclip", "no clip player (animation) to play");
    return;
  }
  // If the player refuses the clip, the phase stays as it was, so this call leads to no sound and
  // no finish event.
  if (!(clipName.empty() ? player->Play() : player->Play(clipName))) return;
  phase_ = Phase::Starting;
}

void PlayAnimationWithAudioclip::Stop() {
  if (auto* player = Player()) player->Stop();
  if (auto* s = audioSource.Get()) s->Stop();
  // The phase is idle before Raise, so a listener that calls Play at once keeps its new Starting
  // phase. The event is raised even if nothing was playing.
  phase_ = Phase::Idle;
  Raise();
}

void PlayAnimationWithAudioclip::Update() {
  engine::Animation* player = Player();
  // A missing player counts as not playing: in Starting the component keeps waiting, in Playing it
  // goes on to the wait.
  const bool playing = player && player->isPlaying();
  switch (phase_) {
    case Phase::Idle:
      return;
    case Phase::Starting:
      if (!playing) return;
      if (auto* s = audioSource.Get()) s->Play();
      phase_ = Phase::Playing;
      return;
    case Phase::Playing:
      if (playing) return;
      // The wait counts from the frame the clip was seen stopped.
      phase_ = Phase::Waiting;
      waitLeft_ = timeToWaitAfterAnimation;
      // Leaves the switch for the check below, so a wait of 0 raises the event in this same frame.
      break;
    case Phase::Waiting:
      waitLeft_ -= engine::Time::deltaTime();
      break;
  }
  if (waitLeft_ > 0.0f) return;
  // Set before Raise for the same reason as in Stop: a listener may start the next round.
  phase_ = Phase::Idle;
  Raise();
}

void PlayAnimationWithAudioclip::Raise() {
  OnAnimationFinished.Invoke();
  if (auto* m = finishedMachine.Get()) m->SendEvent(finishedEventName);
}

void PlayAnimationWithAudioclipFireFighter::Reflect(engine::TypeBuilder<PlayAnimationWithAudioclipFireFighter>& t) {
  t.Field("animator", &PlayAnimationWithAudioclipFireFighter::animator)
      .Field("animatorReset", &PlayAnimationWithAudioclipFireFighter::animatorReset)
      .Field("particleObject", &PlayAnimationWithAudioclipFireFighter::particleObject)
      .Field("audioSource", &PlayAnimationWithAudioclipFireFighter::audioSource)
      .Operation("OnAnimatiorStateFinished", &PlayAnimationWithAudioclipFireFighter::OnAnimatiorStateFinished)
      .Operation("ReturnToFirstFrame", &PlayAnimationWithAudioclipFireFighter::ReturnToFirstFrame);
}

void PlayAnimationWithAudioclipFireFighter::OnEnable() {
  // Forgetting the last seen states makes Update treat the first state it meets as newly entered,
  // even if it is the one seen before disabling.
  inFirstFrame_ = inAnimation_ = false;
  if (auto* r = animatorReset.Get()) r->ResetAnimator();
  ReturnToFirstFrame();
}

void PlayAnimationWithAudioclipFireFighter::OnDisable() {
  // Drops a pending return to the first frame, which would otherwise outlast the disabling.
  CancelInvoke();
  if (auto* s = audioSource.Get()) s->Stop();
}

void PlayAnimationWithAudioclipFireFighter::ReturnToFirstFrame() {
  if (auto* a = scenarios::AnimatorOf(*this, animator)) a->Play("FirstFrame");
}

void PlayAnimationWithAudioclipFireFighter::Update() {
  engine::Animator* a = scenarios::AnimatorOf(*this, animator);
  if (!a) return;
  const engine::AnimatorStateInfo state = a->GetCurrentAnimatorStateInfo(0);
  const bool first = state.IsName("FirstFrame"), animation = state.IsName("Animation");
  if (first && !inFirstFrame_) {
    a->SetBool("Start", true);
    if (engine::SceneObject* p = particleObject.Get()) {
      // Off and on again, since the object may still be active from the previous round.
      p->SetActive(false);
      p->SetActive(true);
    }
  }
  if (animation && !inAnimation_) {
    if (auto* s = audioSource.Get()) s->Play();
  }
  // Remembered for the next frame: while a state lasts, its flag stays true and its entry actions
  // do not repeat.
  inFirstFrame_ = first;
  inAnimation_ = animation;
}

void PlayAnimationWithAudioclipFireFighter::OnAnimatiorStateFinished() {
  // A second finish within the 4 s restarts the delay instead of adding another return.
  CancelInvoke("ReturnToFirstFrame");
  Invoke("ReturnToFirstFrame", 4.0f);
}
