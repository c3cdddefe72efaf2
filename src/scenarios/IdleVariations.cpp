/*
 * Alternates between counting a wait down and a one-frame reset, with resetNext_ telling Update()
 * which of the two is due.
 */
#include "scenarios/IdleVariations.h"

#include "engine/FieldCodec.h"

#include "engine/Random.h"
#include "engine/Time.h"
#include "scenarios/ScenarioSupport.h"

void IdleVariations::Reflect(engine::TypeBuilder<IdleVariations>& t) {
  t.Field("animator", &IdleVariations::animator)
      .Field("variationName", &IdleVariations::variationName)
      .Field("numberOfVariations", &IdleVariations::numberOfVariations)
      .Field("minWaitTime", &IdleVariations::minWaitTime)
      .Field("maxWaitTime", &IdleVariations::maxWaitTime)
      .Field("waitBeforeFirst", &IdleVariations::waitBeforeFirst);
}

void IdleVariations::Start() { timer_ = waitBeforeFirst ? engine::Random::Range(minWaitTime, maxWaitTime) : 0.0f; }

void IdleVariations::Update() {
  engine::Animator* a = scenarios::AnimatorOf(*this, animator);
  if (resetNext_) {
    resetNext_ = false;
    if (a) a->SetInteger(variationName, 0);
    // Drawn here, not at expiry, so the wait is measured from the reset; the return keeps this
    // frame's time out of it.
    timer_ = engine::Random::Range(minWaitTime, maxWaitTime);
    return;
  }
  timer_ -= engine::Time::deltaTime();
  if (timer_ > 0.0f) return;
  // The upper bound is exclusive, hence the + 1: numberOfVariations 2 gives Range(1, 3), so 1 or
  // 2.
  if (a) a->SetInteger(variationName, engine::Random::Range(1, numberOfVariations + 1));
  resetNext_ = true;
}
