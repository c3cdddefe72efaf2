/*
 * Projects a searchlight onto the ground from a helicopter's pose and remembers whether a collider
 * tagged "Thug" is inside it. Follow() converts the helicopter's position and forward axis into
 * the light's parent space and writes the light's local pose from them.
 * GetPlanarOffsetToHelicopter() reads that pose back, so its answer is as recent as the last
 * Follow(). The trigger callbacks work independently and keep the flag that IsThugFound() returns.
 */
#include "scenarios/HelicopterSpotlight.h"

#include "engine/FieldCodec.h"
#include "engine/Log.h"
#include "engine/Transform.h"
#include "physics/Collider.h"

#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

void HelicopterSpotlight::Reflect(engine::TypeBuilder<HelicopterSpotlight>& t) {
  t.Field("spotlight", &HelicopterSpotlight::spotlight)
      .Field("flares", &HelicopterSpotlight::flares)
      .Field("helicopterTransform", &HelicopterSpotlight::helicopterTransform)
      .Field("scaleBias", &HelicopterSpotlight::scaleBias);
}

namespace {
// The scenario's own space: the searchlight's parent, whose origin and ground plane are the page's, wherever
// tracking puts the page in the world.
glm::mat4 ToScenario(const engine::Transform& light) {
  const engine::Transform* frame = light.parent();
  return frame ? frame->worldToLocalMatrix() : glm::mat4(1.0f);
}
}  // namespace

void HelicopterSpotlight::Follow() {
  engine::SceneObject* heli = helicopterTransform.Get();
  if (!heli) return;
  const glm::mat4 toScenario = ToScenario(transform());
  const glm::vec3 p = glm::vec3(toScenario * glm::vec4(heli->transform().position(), 1.0f));
  glm::vec3 forward = glm::vec3(toScenario * glm::vec4(heli->transform().forward(), 0.0f));
  // The matrix can carry scale, so the direction is brought back to length 1; otherwise that scale
  // would change the spot's distance. A near-zero vector is left alone to avoid dividing by zero.
  if (glm::length(forward) > 1e-6f) forward = glm::normalize(forward);
  const float height = p.y;
  transform().localRotation = engine::EulerToQuat({0.0f, glm::degrees(std::atan2(forward.x, forward.z)), 0.0f});
  // At (2, 5, 1) facing level along +z, the spot lands at (2, 0, -4) with yaw 0 and, for scaleBias
  // 0.1, scale 0.5. A tilted forward axis has a shorter horizontal part, which brings the spot
  // closer.
  glm::vec3 spot = glm::vec3(p.x, 0.0f, p.z) - forward * height;
  spot.y = 0.0f;
  transform().localPosition = spot;
  // In the scenario's units, so the spot keeps its size in the world under a scaled content container.
  transform().localScale = glm::vec3(height * scaleBias);
}

glm::vec3 HelicopterSpotlight::GetPlanarOffsetToHelicopter() const {
  engine::SceneObject* heli = helicopterTransform.Get();
  if (!heli) return glm::vec3(0.0f);
  const glm::mat4 toScenario = ToScenario(transform());
  const glm::vec3 b = glm::vec3(toScenario * glm::vec4(heli->transform().position(), 1.0f));
  const glm::vec3 a = transform().localPosition;
  return glm::vec3(a.x - b.x, 0.0f, a.z - b.z);
}

void HelicopterSpotlight::SetActive(bool on) {
  if (auto* l = spotlight.Get()) l->SetEnabled(on);
  for (auto& flare : flares) {
    if (auto* f = flare.Get()) f->SetActive(on);
  }
  gameObject().SetActive(on);
}

void HelicopterSpotlight::OnTriggerEnter(const physics::Collision& other) {
  engine::SceneObject* o = other.gameObject.Get();
  if (!o || o->tag != "Thug") return;
  thugInSpotlightView = true;
  engine::Log::Info(o->name());
}

void HelicopterSpotlight::OnTriggerExit(const physics::Collision& other) {
  engine::SceneObject* o = other.gameObject.Get();
  if (!o || o->tag != "Thug") return;
  thugInSpotlightView = false;
  engine::Log::Info(o->name());
}
