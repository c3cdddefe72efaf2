/*
 * Runs a repeating random countdown that fires an idle trigger, and offers marker operations
 * beside it. DrawWait() supplies both the countdown and the delay in WaitToReturn(), but the two
 * run separately: a return does not restart the idle timer.
 */
#include "scenarios/Junge_Triggers.h"

#include "engine/FieldCodec.h"

#include "engine/Random.h"
#include "engine/Time.h"
#include "scenarios/ScenarioSupport.h"

void Junge_Triggers::Reflect(engine::TypeBuilder<Junge_Triggers>& t) {
  t.Field("animator", &Junge_Triggers::animator)
      .Field("hens", &Junge_Triggers::hens)
      .Field("IdleTrigger", &Junge_Triggers::IdleTrigger)
      .Field("IdleVariation", &Junge_Triggers::IdleVariation)
      .Field("returnBool", &Junge_Triggers::returnBool)
      .Operation("AttractHens", &Junge_Triggers::AttractHens)
      .Operation("WaitToReturn", &Junge_Triggers::WaitToReturn)
      .Operation("ClearReturn", &Junge_Triggers::ClearReturn);
}

// An IdleVariation of 5 gives waits between 4 and 6 s.
float Junge_Triggers::DrawWait() const { return engine::Random::Range(0.8f * IdleVariation, 1.2f * IdleVariation); }

void Junge_Triggers::Start() { timer_ = DrawWait(); }

void Junge_Triggers::Update() {
  timer_ -= engine::Time::deltaTime();
  if (timer_ > 0.0f) return;
  // Rearmed before the animator lookup, so a missing animator costs one trigger and does not cause
  // a retry every frame.
  timer_ = DrawWait();
  if (auto* a = scenarios::AnimatorOf(*this, animator)) a->SetTrigger(IdleTrigger);
}

void Junge_Triggers::AttractHens() {
  for (const auto& hen : hens) scenarios::Trigger(hen, "feed");
}

void Junge_Triggers::WaitToReturn() { Invoke("ClearReturn", DrawWait()); }

void Junge_Triggers::ClearReturn() {
  if (auto* a = scenarios::AnimatorOf(*this, animator)) a->SetBool(returnBool, false);
}
