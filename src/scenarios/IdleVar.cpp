/*
 * Counts a random wait down by frame time and, at zero or below, fires an animator trigger and
 * draws the next wait.
 */
#include "scenarios/IdleVar.h"

#include "engine/FieldCodec.h"

#include "engine/Random.h"
#include "engine/Time.h"
#include "scenarios/ScenarioSupport.h"

void IdleVar::Reflect(engine::TypeBuilder<IdleVar>& t) {
  t.Field("animator", &IdleVar::animator)
      .Field("triggerName", &IdleVar::triggerName)
      .Field("minWaitTime", &IdleVar::minWaitTime)
      .Field("maxWaitTime", &IdleVar::maxWaitTime);
}

void IdleVar::Start() { timer_ = engine::Random::Range(minWaitTime, maxWaitTime); }

void IdleVar::Update() {
  timer_ -= engine::Time::deltaTime();
  if (timer_ > 0.0f) return;
  if (auto* a = scenarios::AnimatorOf(*this, animator)) a->SetTrigger(triggerName);
  // Redrawn even when no animator was found, so the next attempt also waits a full interval.
  timer_ = engine::Random::Range(minWaitTime, maxWaitTime);
}
