/*
 * Carries a sheaf through three stages: riding, thrown and landed. SetParent starts the ride, and
 * Update then copies the anchor's pose and measures its speed while isEnabled holds.
 * OnTriggerEnter ends the ride through Throw, which turns the last measured velocity into an
 * impulse, and later reports the landing.
 */
#include "scenarios/WheatController.h"

#include "broadcast/Broadcaster.h"
#include "engine/FieldCodec.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "physics/BoxCollider.h"
#include "physics/Collider.h"
#include "physics/Rigidbody.h"
#include "scenarios/FarmEvents.h"

#include <algorithm>

void WheatController::Reflect(engine::TypeBuilder<WheatController>& t) {
  t.Field("impulseVector", &WheatController::impulseVector)
      .Field("isEnabled", &WheatController::isEnabled)
      .Field("minVelocity", &WheatController::minVelocity)
      .Field("maxVelocity", &WheatController::maxVelocity)
      .Field("minImpulseForce", &WheatController::minImpulseForce)
      .Field("maxImpulseForce", &WheatController::maxImpulseForce);
}

void WheatController::SetParent(engine::Transform& parent, engine::SceneObject& rideOn) {
  anchor = &rideOn;
  if (auto* box = rideOn.GetComponent<physics::BoxCollider>()) box->SetEnabled(false);
  transform().SetParent(&parent, false);
  transform().localScale = glm::vec3(1.0f);
  transform().SetPosition(rideOn.transform().position());
  transform().SetRotation(rideOn.transform().rotation());
  // Starting from the anchor's present place keeps the first Update from reading the move onto the
  // belt as speed.
  lastPosition = rideOn.transform().position();
  velocity = 0.0f;
  isEnabled = true;
  StartRoutine(Settle());
}

// Ends the settling time begun by SetParent: the sheaf's collider becomes solid and the anchor's
// box collider comes back on. The anchor is looked up again after the waits, as it may be gone by
// then.
engine::Routine WheatController::Settle() {
  co_await engine::NextFrame{};  // one physics step
  co_await engine::WaitForSeconds{1.0f};
  if (auto* collider = gameObject().GetComponent<physics::Collider>()) collider->isTrigger = false;
  if (auto* a = anchor.Get()) {
    if (auto* box = a->GetComponent<physics::BoxCollider>()) box->SetEnabled(true);
  }
}

void WheatController::Update() {
  if (!isEnabled) return;
  auto* a = anchor.Get();
  if (!a) return;
  const glm::vec3 now = a->transform().position();
  const float dt = engine::Time::deltaTime();
  velocity = dt > 0.0f ? glm::length(now - lastPosition) / dt : 0.0f;
  lastPosition = now;
  transform().SetPosition(now);
  transform().SetRotation(a->transform().rotation());
}

// With the default fields a speed of 30 gives t = 20 / 40 = 0.5 and a force of 1.0. Speeds under
// 10 stay at 0.5 and those over 50 at 1.5. If the range is empty or reversed, the force steps from
// minimum to maximum at maxVelocity.
float WheatController::ImpulseForce(float speed) const {
  const float span = maxVelocity - minVelocity;
  const float t = span > 0.0f ? std::clamp((speed - minVelocity) / span, 0.0f, 1.0f) : (speed >= maxVelocity ? 1.0f : 0.0f);
  return minImpulseForce + (maxImpulseForce - minImpulseForce) * t;
}

void WheatController::Throw() {
  // Cleared first, so that Update stops writing the anchor's pose over the motion of the body.
  isEnabled = false;
  auto* body = gameObject().GetComponent<physics::Rigidbody>();
  if (!body) body = gameObject().AddComponent<physics::Rigidbody>();
  body->isKinematic = false;
  body->useGravity = true;
  // The push is meant along the conveyor, which is the sheaf's parent while it rides: on a page turned
  // any way a world-space vector would throw it off beside the trailer.
  const engine::Transform* conveyor = transform().parent();
  const glm::vec3 push = conveyor ? conveyor->rotation() * impulseVector : impulseVector;
  body->AddForce(push * ImpulseForce(velocity), physics::ForceMode::Impulse);
}

void WheatController::OnTriggerEnter(const physics::Collision& other) {
  engine::SceneObject* o = other.gameObject.Get();
  if (!o) return;
  // isEnabled lets one ride end in only one throw, since Throw clears it. The landing test below
  // leaves the flag out because a thrown sheaf no longer has it set.
  if (o->tag == "ConveyorEnd" && isEnabled) {
    Throw();
  } else if (o->tag == "TrailerBed") {
    broadcast::Broadcaster::Broadcast(farm::kParentWheatOnTractor, &transform());
  }
}
