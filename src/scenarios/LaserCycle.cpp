/*
 * Passes a shot along through currentLaserIndex: FireLaser reads it, the move tween names
 * OnCompleteCallback as its completion, and that call advances the index and schedules
 * ResetLaserBeams. LaserParticles and LaserBeams are parallel lists, so a shot needs an entry in
 * both at that index. The index advances on arrival and not on firing, so a second FireLaser
 * before then uses the same launcher again.
 */
#include "scenarios/LaserCycle.h"

#include "engine/FieldCodec.h"
#include "engine/Log.h"
#include "engine/Transform.h"
#include "tweening/Tweener.h"

// OnCompleteCallback and ResetLaserBeams are also passed as strings to the tween and to Invoke, so
// a rename has to change both places.
void LaserCycle::Reflect(engine::TypeBuilder<LaserCycle>& t) {
  t.Field("LaserParticles", &LaserCycle::LaserParticles)
      .Field("LaserBeams", &LaserCycle::LaserBeams)
      .Field("DefaultScale", &LaserCycle::DefaultScale)
      .Field("MinScale", &LaserCycle::MinScale)
      .Field("ProjectileSpeed", &LaserCycle::ProjectileSpeed)
      .Field("ScaleDelay", &LaserCycle::ScaleDelay)
      .Field("ScaleTime", &LaserCycle::ScaleTime)
      .Operation("OnCompleteCallback", &LaserCycle::OnCompleteCallback)
      .Operation("ResetLaserBeams", &LaserCycle::ResetLaserBeams);
}

void LaserCycle::Start() {
  currentLaserIndex = 0;
  ResetLaserBeams();
}

void LaserCycle::OnEnable() {
  currentLaserIndex = 0;
  ResetLaserBeams();
}

void LaserCycle::ResetLaserBeams() {
  for (auto& beam : LaserBeams) {
    auto* b = beam.Get();
    if (!b) continue;
    b->SetActive(true);
    // Local zero is the parent's origin, so each bolt returns to wherever its parent now stands.
    b->transform().localPosition = glm::vec3(0.0f);
    b->transform().localScale = DefaultScale;
    b->transform().SetLocalEulerAngles({-90.0f, 0.0f, 0.0f});
  }
}

void LaserCycle::FireLaser(const glm::vec3& target, bool animateOut) {
  // A negative index becomes a huge size_t here, so the single bounds test below rejects it too.
  const size_t i = static_cast<size_t>(currentLaserIndex);
  if (i >= LaserParticles.size() || i >= LaserBeams.size()) {
    engine::Log::Warning("LaserCycle on '" + name() + "': no launcher " + std::to_string(currentLaserIndex));
    return;
  }
  if (auto* p = LaserParticles[i].Get()) p->Play();
  engine::SceneObject* bolt = LaserBeams[i].Get();
  if (!bolt) return;
  bolt->transform().LookAt(target);
  tweening::Tweener::MoveTo(*bolt, tweening::TweenArgs()
                                       .Set("position", target)
                                       .Set("speed", ProjectileSpeed)
                                       .Set("easetype", tweening::EaseType::Linear)
                                       .Set("oncomplete", "OnCompleteCallback")
                                       .Set("oncompletetarget", &gameObject()));
  // With the defaults the shrink runs from 0.6 s to 0.8 s, when a bolt at speed 25 has flown 20
  // units; a nearer target is reached before the shrink ends.
  if (animateOut) {
    tweening::Tweener::ScaleTo(*bolt, tweening::TweenArgs()
                                          .Set("scale", MinScale)
                                          .Set("time", ScaleTime)
                                          .Set("delay", ScaleDelay)
                                          .Set("easetype", tweening::EaseType::EaseInSine));
  }
}

void LaserCycle::OnCompleteCallback() {
  const size_t i = static_cast<size_t>(currentLaserIndex);
  if (i < LaserBeams.size()) {
    if (auto* b = LaserBeams[i].Get()) b->SetActive(false);
  }
  // With three launchers the index runs 0, 1, 2, 0; the empty test prevents a modulo by zero.
  if (!LaserParticles.empty()) currentLaserIndex = (currentLaserIndex + 1) % static_cast<int>(LaserParticles.size());
  Invoke("ResetLaserBeams", 0.5f);
}

void LaserCycle::OnDisable() {
  CancelInvoke("ResetLaserBeams");
  for (auto& beam : LaserBeams) {
    if (auto* b = beam.Get()) tweening::Tweener::Stop(*b);
  }
}
