/*
 * Turns a swarm of fish hostile on one call. MakeHostile starts a blend that Update carries on
 * frame by frame and schedules the trails and the attack by operation name.
 */
#include "scenarios/PiranhasLookAt.h"

#include "engine/FieldCodec.h"
#include "engine/Time.h"
#include "scenarios/ScenarioSupport.h"

#include <algorithm>

void PiranhasLookAt::Reflect(engine::TypeBuilder<PiranhasLookAt>& t) {
  t.Field("fish", &PiranhasLookAt::fish)
      .Field("trails", &PiranhasLookAt::trails)
      .Field("AnimBreakspeed", &PiranhasLookAt::AnimBreakspeed)
      .Field("smallSpark", &PiranhasLookAt::smallSpark)
      .Field("largeSpark", &PiranhasLookAt::largeSpark)
      .Operation("MakeHostile", &PiranhasLookAt::MakeHostile)
      .Operation("SwitchOnTrails", &PiranhasLookAt::SwitchOnTrails)
      .Operation("Attack", &PiranhasLookAt::Attack)
      .Operation("SmallSpark", &PiranhasLookAt::SmallSpark)
      .Operation("LargeSpark", &PiranhasLookAt::LargeSpark);
}

std::vector<engine::Animator*> PiranhasLookAt::Fish() const {
  std::vector<engine::Animator*> out;
  for (const auto& f : fish) {
    if (auto* a = f.Get()) out.push_back(a);
  }
  // The animator on this object stands in only when the list itself is empty; a list whose
  // references all fail to resolve yields no fish.
  if (fish.empty()) {
    if (auto* own = gameObject().GetComponent<engine::Animator>()) out.push_back(own);
  }
  return out;
}

void PiranhasLookAt::MakeHostile() {
  blending_ = true;
  idleSwim_ = 1.0f;
  for (engine::Animator* a : Fish()) a->SetFloat("idleSwim", idleSwim_);
  // A repeated call restarts both delays, so an earlier pending attack does not fire as well.
  CancelInvoke("SwitchOnTrails");
  CancelInvoke("Attack");
  Invoke("SwitchOnTrails", 0.25f);
  Invoke("Attack", 0.25f + 1.75f);
}

void PiranhasLookAt::Update() {
  if (!blending_) return;
  idleSwim_ = std::max(0.0f, idleSwim_ - AnimBreakspeed * engine::Time::deltaTime());
  // The flag drops before the loop, so the final 0 still reaches the fish. At 1.5 per second the
  // blend lasts about 0.67 s.
  if (idleSwim_ <= 0.0f) blending_ = false;
  for (engine::Animator* a : Fish()) a->SetFloat("idleSwim", idleSwim_);
}

void PiranhasLookAt::SwitchOnTrails() {
  for (const auto& trail : trails) {
    if (auto* r = trail.Get()) {
      r->SetEnabled(true);
      r->visible = true;
    }
  }
}

void PiranhasLookAt::Attack() {
  for (engine::Animator* a : Fish()) a->SetTrigger("attack");
}

void PiranhasLookAt::SmallSpark() { scenarios::Play(smallSpark); }
void PiranhasLookAt::LargeSpark() { scenarios::Play(largeSpark); }
