/*
 * Scrolls a texture by moving its material's offset each frame, scaled by frame time.
 */
#include "scenarios/AnimateTextureOffset.h"

#include "engine/FieldCodec.h"
#include "engine/SceneObject.h"
#include "engine/Time.h"
#include "scenarios/ScenarioSupport.h"

#include <cmath>

void AnimateTextureOffset::Reflect(engine::TypeBuilder<AnimateTextureOffset>& t) {
  t.Field("targetRenderer", &AnimateTextureOffset::targetRenderer).Field("speed", &AnimateTextureOffset::speed);
}

void AnimateTextureOffset::Update() {
  engine::Renderer* r = targetRenderer.Get() ? targetRenderer.Get() : gameObject().GetComponent<engine::Renderer>();
  if (!r) {
    scenarios::WarnOnce(*this, "AnimateTextureOffset", "no Renderer whose texture to scroll");
    return;
  }
  // The texture repeats every whole unit, so the offset stays within one for precision.
  glm::vec2& offset = r->material()->textureOffset;
  offset += speed * engine::Time::deltaTime();
  // Subtracting the floor wraps both directions into 0 to 1: 1.05 becomes 0.05, and -0.1 becomes
  // 0.9 when speed is negative.
  offset -= glm::floor(offset);
}
