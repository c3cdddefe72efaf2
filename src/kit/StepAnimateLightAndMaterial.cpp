/*
 * Recolours a set of objects and an optional light at random on every step. Awake collects the
 * usable objects and records one colour, DoStep paints and schedules itself again, and Restore
 * paints the recorded colour back.
 */
#include "kit/StepAnimateLightAndMaterial.h"

#include "engine/FieldCodec.h"
#include "engine/Random.h"
#include "kit/KitColors.h"
#include "kit/KitSupport.h"

namespace Raziroradu::Modules::Core {

void StepAnimateLightAndMaterial::Reflect(engine::TypeBuilder<StepAnimateLightAndMaterial>& t) {
  t.Base<StepAnimationActionBase>()
      .Field("lightObjects", &StepAnimateLightAndMaterial::lightObjects)
      .Field("restrictedToColors", &StepAnimateLightAndMaterial::restrictedToColors)
      .Field("lightComponent", &StepAnimateLightAndMaterial::lightComponent);
}

void StepAnimateLightAndMaterial::Awake() {
  lightMaterials.clear();
  for (size_t i = 0; i < lightObjects.size(); ++i) {
    engine::SceneObject* o = lightObjects[i].Get();
    if (!o || !HasRenderer(*o)) {
      WarnField(*this, "lightObjects[" + std::to_string(i) + "]", "no object with a renderer");
      continue;
    }
    // Taken only from the first object that has a renderer: if entry 0 is skipped and entry 1 is
    // usable, entry 1's colour is what Restore later gives to all of them.
    if (lightMaterials.empty()) initalColor = *GetRendererColor(*o);
    lightMaterials.emplace_back(o);
  }
}

glm::vec4 StepAnimateLightAndMaterial::RandomColor() const {
  if (!restrictedToColors.empty()) {
    // The size itself is passed as the upper bound, so a valid index depends on the integer Range
    // leaving that bound out: three colours give 0, 1 or 2.
    return restrictedToColors[static_cast<size_t>(engine::Random::Range(0, static_cast<int>(restrictedToColors.size())))];
  }
  const float r = engine::Random::Range(0.0f, 1.0f);
  const float g = engine::Random::Range(0.0f, 1.0f);
  const float b = engine::Random::Range(0.0f, 1.0f);
  return {r, g, b, 1.0f};
}

void StepAnimateLightAndMaterial::DoStep() {
  for (const auto& ref : lightMaterials) {
    if (engine::SceneObject* o = ref.Get()) SetRendererColor(*o, RandomColor());
  }
  // The light gets a draw of its own, and Restore leaves it at the last colour drawn.
  if (render::Light* light = lightComponent.Get()) light->color = RandomColor();
  ScheduleNext();
}

void StepAnimateLightAndMaterial::Restore() {
  for (const auto& ref : lightMaterials) {
    if (engine::SceneObject* o = ref.Get()) SetRendererColor(*o, initalColor);
  }
}

}  // namespace Raziroradu::Modules::Core
