/*
 * Answers a diving bell's operation calls by playing particles and switching the visible flag of
 * renderers. The rockets' flags are set again on enabling, so their explosions can be shown anew
 * in the next activation.
 */
#include "scenarios/DiveBellAnimations.h"

#include "engine/FieldCodec.h"
#include "scenarios/ScenarioSupport.h"

namespace {
void Show(const engine::Ref<engine::Renderer>& r, bool visible) {
  // Changes only the renderer's flag, so the object and its other components stay active; an unset
  // reference is ignored.
  if (auto* renderer = r.Get()) renderer->visible = visible;
}
}  // namespace

void DiveBellAnimations::Reflect(engine::TypeBuilder<DiveBellAnimations>& t) {
  t.Field("smallHit", &DiveBellAnimations::smallHit)
      .Field("largeHit", &DiveBellAnimations::largeHit)
      .Field("rocket1", &DiveBellAnimations::rocket1)
      .Field("rocket2", &DiveBellAnimations::rocket2)
      .Field("rocket1Explosion", &DiveBellAnimations::rocket1Explosion)
      .Field("rocket2Explosion", &DiveBellAnimations::rocket2Explosion)
      .Field("explodingFish", &DiveBellAnimations::explodingFish)
      .Field("fish", &DiveBellAnimations::fish)
      .Operation("SmallHit", &DiveBellAnimations::SmallHit)
      .Operation("LargeHit", &DiveBellAnimations::LargeHit)
      .Operation("ExplodeRocket1", &DiveBellAnimations::ExplodeRocket1)
      .Operation("ExplodeRocket2", &DiveBellAnimations::ExplodeRocket2);
}

void DiveBellAnimations::OnEnable() {
  Show(rocket1, true);
  Show(rocket2, true);
}

void DiveBellAnimations::SmallHit() { scenarios::Play(smallHit); }
void DiveBellAnimations::LargeHit() { scenarios::Play(largeHit); }

void DiveBellAnimations::ExplodeRocket1() {
  Show(rocket1, false);
  scenarios::Play(rocket1Explosion);
}

void DiveBellAnimations::ExplodeRocket2() {
  Show(rocket2, false);
  scenarios::Play(rocket2Explosion);
  // The fish goes with the second rocket: its particles start as its mesh is hidden, so they take
  // its place.
  scenarios::Play(explodingFish);
  Show(fish, false);
}
