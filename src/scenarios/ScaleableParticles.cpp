/*
 * Scales particle systems relative to the values they had at Awake. OnScale takes a number, while
 * OnScaleText parses one from text first and is what the registered operation calls.
 */
#include "scenarios/ScaleableParticles.h"

#include "engine/FieldCodec.h"
#include "engine/Log.h"
#include "engine/SceneObject.h"
#include "scenarios/ScenarioSupport.h"

#include <cmath>
#include <cstdlib>

void ScaleableParticles::Reflect(engine::TypeBuilder<ScaleableParticles>& t) {
  t.Operation("OnScale", &ScaleableParticles::OnScaleText);
}

// The list is filled only here, so a particle system added below this object later is not scaled.
void ScaleableParticles::Awake() {
  for (engine::ParticleSystem* ps : gameObject().GetComponentsInChildren<engine::ParticleSystem>(true)) {
    recorded_.push_back({ps, ps->startSpeed, ps->startSize});
  }
}

void ScaleableParticles::OnScale(float factor) {
  if (recorded_.empty()) {
    engine::Log::Warning("Kein Partikel-System hinterlegt!");
    return;
  }
  if (!std::isfinite(factor)) return;
  // Multiplying the recorded values keeps calls from compounding: factor 2 and then 3 ends at
  // three times the start, not six.
  for (const Recorded& r : recorded_) {
    if (auto* ps = r.system.Get()) {
      ps->startSpeed = r.startSpeed * factor;
      ps->startSize = r.startSize * factor;
    }
  }
}

void ScaleableParticles::OnScaleText(const std::string& factor) {
  char* end = nullptr;
  const float f = std::strtof(factor.c_str(), &end);
  // Empty text needs its own test, because strtof then stops at the start, which is also the end.
  // The end test rejects trailing characters as in "1.5x", and the last one rejects "inf", "nan"
  // and overflow such as "1e999".
  if (factor.empty() || end != factor.c_str() + factor.size() || !std::isfinite(f)) {
    scenarios::WarnOnce(*this, "ScaleableParticles", "OnScale needs a number, not '" + factor + "'");
    return;
  }
  OnScale(f);
}
