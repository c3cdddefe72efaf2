/*
 * Turns a held touch into decals on one collider, working through a shuffled list. Update offers
 * the touch position to TryPlace every frame, and TryPlace refuses it until the time, the list and
 * the ray all allow a decal. placed_ is both the record of the objects made and the position in
 * order_, so Restart clears it when it builds a new order.
 */
#include "scenarios/DecalController.h"

#include "engine/Camera.h"
#include "engine/FieldCodec.h"
#include "engine/Input.h"
#include "engine/Random.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "physics/Contacts.h"
#include "physics/Physics.h"
#include "scenarios/ScenarioSupport.h"

#include <glm/gtc/quaternion.hpp>

#include <cmath>
#include <utility>

void DecalController::Reflect(engine::TypeBuilder<DecalController>& t) {
  t.Field("houseCollider", &DecalController::houseCollider)
      .Field("decals", &DecalController::decals)
      .Field("decalParent", &DecalController::decalParent)
      .Field("decalSound", &DecalController::decalSound)
      .Field("TimeBetweenDecals", &DecalController::TimeBetweenDecals)
      .Field("RaycastDistance", &DecalController::RaycastDistance)
      .Field("layers", &DecalController::layers)
      .Field("RandomRotation", &DecalController::RandomRotation);
}

void DecalController::Start() {
  started_ = true;
  Restart();
}

void DecalController::OnEnable() {
  // The first round is left to Start, and a round in which nothing was placed keeps its order.
  if (started_ && anyPlaced_) Restart();
}

void DecalController::Restart() {
  for (const auto& d : placed_) {
    if (auto* o = d.Get()) engine::SceneObject::Destroy(o);
  }
  placed_.clear();
  anyPlaced_ = false;
  order_.resize(decals.size());
  for (size_t i = 0; i < order_.size(); ++i) order_[i] = i;
  for (size_t i = order_.size(); i > 1; --i) {
    const auto j = static_cast<size_t>(engine::Random::Range(0, static_cast<int>(i)));
    std::swap(order_[i - 1], order_[j]);
  }
}

void DecalController::Update() {
  if (engine::Input::GetMouseButton()) TryPlace(engine::Input::mousePosition());
}

bool DecalController::TryPlace(glm::vec2 screen) {
  // The time check is skipped for the first decal of a round, which can therefore come at once.
  if (anyPlaced_ && engine::Time::time() - lastPlaced_ < TimeBetweenDecals) return false;
  if (placed_.size() >= order_.size()) return false;  // every decal used
  engine::Camera* camera = engine::Camera::main();
  physics::Collider* house = houseCollider.Get();
  if (!camera || !house) {
    scenarios::WarnOnce(*this, "DecalController", !camera ? "no main camera to aim with" : "houseCollider is not set");
    return false;
  }
  physics::RaycastHit hit;
  if (!physics::Physics::Raycast(camera->ScreenPointToRay(screen), hit, RaycastDistance, layers)) return false;
  if (hit.Get() != house) return false;
  // order_ holds indices into decals: with order_ {2, 0, 1} and one decal placed, the next is
  // decals[0].
  const std::shared_ptr<engine::Template>& decal = decals[order_[placed_.size()]];
  engine::SceneObject* parent = decalParent.Get() ? decalParent.Get() : &gameObject();
  engine::SceneObject* made = decal ? decal->Instantiate(parent) : nullptr;
  if (!made) {
    scenarios::WarnOnce(*this, "DecalController", "decals[" + std::to_string(order_[placed_.size()]) + "] could not be made");
    return false;
  }
  placed_.push_back(made);
  anyPlaced_ = true;
  lastPlaced_ = engine::Time::time();
  const glm::vec3 normal = glm::length(hit.normal) > 1e-6f ? glm::normalize(hit.normal) : glm::vec3(0, 0, -1);
  // placed_ already counts this decal, so the first is lifted by 0.004 and the third by 0.012,
  // which keeps overlapping decals at different depths.
  made->transform().SetPosition(hit.point + normal * (kLift * static_cast<float>(placed_.size())));
  // An up vector parallel to the normal leaves the look rotation undefined, so floors and ceilings
  // use the z axis.
  const glm::vec3 up = std::abs(normal.y) > 0.99f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
  const float twist = engine::Random::Range(-RandomRotation, RandomRotation);
  // Multiplying on the right turns the decal about its own z axis, which lies along the normal.
  made->transform().SetRotation(glm::quatLookAtLH(normal, up) * glm::angleAxis(glm::radians(twist), glm::vec3(0, 0, 1)));
  if (auto* s = decalSound.Get()) s->Play();
  return true;
}
