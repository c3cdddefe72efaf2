/*
 * Applies a broadcast light intensity as a grey tint to the material of the renderer on its own
 * object. Start subscribes and takes a handle to the renderer, each broadcast fetches the material
 * afresh through that handle, and OnDestroy unsubscribes. If the renderer is missing or gone, the
 * intensity is still logged but no colour is set.
 */
#include "ar/BackgroundPlaneController.h"

#include "broadcast/Broadcaster.h"
#include "broadcast/GlobalAppEvents.h"
#include "engine/FieldCodec.h"
#include "engine/Log.h"
#include "engine/Renderer.h"
#include "engine/SceneObject.h"

#include <charconv>
#include <string>

namespace {

// Shortest text that reads back as the same float: 0.5, 1, 0.25.
std::string FloatText(float value) {
  char buffer[32];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

}  // namespace

void BackgroundPlaneController::Start() {
  broadcast::Broadcaster::AddListener(broadcast::GlobalAppEvents::ON_CHANGE_SCENE_LIGHT_INTENSITY, this,
                                      &BackgroundPlaneController::OnChangeSceneLightIntensity);
  listening_ = true;
  backgroundPlaneRenderer_ = engine::Ref<engine::Renderer>(gameObject().GetComponent<engine::Renderer>());
}

engine::Material* BackgroundPlaneController::backgroundPlaneMaterial() const {
  engine::Renderer* renderer = backgroundPlaneRenderer_.Get();
  return renderer ? renderer->material() : nullptr;
}

void BackgroundPlaneController::OnDestroy() {
  // Only Start sets listening_, so a component destroyed before it skips the removal.
  if (listening_) {
    broadcast::Broadcaster::RemoveListener(broadcast::GlobalAppEvents::ON_CHANGE_SCENE_LIGHT_INTENSITY, this,
                                           &BackgroundPlaneController::OnChangeSceneLightIntensity);
  }
}

void BackgroundPlaneController::OnChangeSceneLightIntensity(float intensity) {
  engine::Log::Info("OnChangeSceneLightIntensity " + FloatText(intensity));
  // The colour is replaced, not multiplied, so changes do not build up: 0.5 gives (0.5, 0.5, 0.5,
  // 1), and a following 1 gives full white again.
  if (engine::Material* material = backgroundPlaneMaterial()) material->color = glm::vec4(intensity, intensity, intensity, 1.0f);
}

void BackgroundPlaneController::Reflect(engine::TypeBuilder<BackgroundPlaneController>&) {}
