#include "scenarios/HelicopterSpotlight.h"

#include "engine/FieldCodec.h"
#include "engine/Log.h"
#include "engine/Transform.h"
#include "physics/Collider.h"

void HelicopterSpotlight::Reflect(engine::TypeBuilder<HelicopterSpotlight>& t) {
  t.Field("spotlight", &HelicopterSpotlight::spotlight)
      .Field("flares", &HelicopterSpotlight::flares)
      .Field("helicopterTransform", &HelicopterSpotlight::helicopterTransform)
      .Field("scaleBias", &HelicopterSpotlight::scaleBias);
}

void HelicopterSpotlight::Follow() {
  engine::SceneObject* heli = helicopterTransform.Get();
  if (!heli) return;
  const glm::vec3 p = heli->transform().position();
  const float height = p.y;
  transform().SetRotation(engine::EulerToQuat({0.0f, heli->transform().eulerAngles().y, 0.0f}));
  glm::vec3 spot = glm::vec3(p.x, 0.0f, p.z) - heli->transform().forward() * height;
  spot.y = 0.0f;
  transform().SetPosition(spot);
  // The size is meant in the world: under a scaled content container the local scale makes up for it.
  const engine::Transform* parent = transform().parent();
  const float parentScale = parent ? parent->lossyScale().x : 1.0f;
  transform().localScale = glm::vec3(height * scaleBias / (parentScale != 0.0f ? parentScale : 1.0f));
}

glm::vec3 HelicopterSpotlight::GetPlanarOffsetToHelicopter() const {
  engine::SceneObject* heli = helicopterTransform.Get();
  if (!heli) return glm::vec3(0.0f);
  const glm::vec3 a = transform().position(), b = heli->transform().position();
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
