/*
 * Counts a random wait down frame by frame, sets an animator integer to a random idle, then
 * returns it to 0 through a delayed call that also draws the next wait. While that call is
 * pending, waiting_ is false and the countdown rests.
 */
#include "scenarios/RandomizeIdle.h"

#include "engine/FieldCodec.h"

#include "engine/Random.h"
#include "engine/Time.h"
#include "scenarios/ScenarioSupport.h"

#include <algorithm>

void RandomizeIdle::Reflect(engine::TypeBuilder<RandomizeIdle>& t) {
  t.Field("animator", &RandomizeIdle::animator)
      .Field("idleVariable", &RandomizeIdle::idleVariable)
      .Field("numberOfIdles", &RandomizeIdle::numberOfIdles)
      .Field("median", &RandomizeIdle::median)
      .Field("variation", &RandomizeIdle::variation)
      .Operation("ResetIdleAnim", &RandomizeIdle::ResetIdleAnim)
      .Operation("ResetCooldown", &RandomizeIdle::ResetCooldown);
}

void RandomizeIdle::Start() { ResetCooldown(); }

void RandomizeIdle::ResetCooldown() {
  // The cap keeps the wait from turning negative for a median of 0 or more: median 3 with
  // variation 10 gives a spread of 1.5, hence 1.5 to 4.5 s.
  const float spread = std::min(variation, median) / 2.0f;
  cooldown_ = engine::Random::Range(median - spread, median + spread);
  waiting_ = true;
}

void RandomizeIdle::ResetIdleAnim() {
  if (auto* a = scenarios::AnimatorOf(*this, animator)) a->SetInteger(idleVariable, 0);
  ResetCooldown();
}

void RandomizeIdle::Update() {
  if (!waiting_) return;
  cooldown_ -= engine::Time::deltaTime();
  if (cooldown_ > 0.0f) return;
  waiting_ = false;
  // The upper bound is exclusive, hence the + 1: two idles give Range(1, 3), which yields 1 or 2.
  if (auto* a = scenarios::AnimatorOf(*this, animator)) a->SetInteger(idleVariable, engine::Random::Range(1, numberOfIdles + 1));
  Invoke("ResetIdleAnim", 0.1f);
}
