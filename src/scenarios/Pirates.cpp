/*
 * Drives the pirate scene's sounds, cannon and cannonballs. A target, either an object or a stored
 * point, makes Cannon::Update turn the yaw and pitch parts a little each frame while fireWhenReady
 * is set. CannonFire launches a ball from the muzzle and clears that state, which lets
 * setTargetCoordinates accept the next point. The ball then reacts by itself to contacts with
 * water.
 */
#include "scenarios/Pirates.h"

#include "engine/FieldCodec.h"
#include "engine/ParticleSystem.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "physics/Rigidbody.h"
#include "scenarios/ScenarioSupport.h"

#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cmath>

namespace Scenarios::Pirates {

void PiratesAnimationEvents::Reflect(engine::TypeBuilder<PiratesAnimationEvents>& t) {
  t.Field("cannonSound", &PiratesAnimationEvents::cannonSound)
      .Field("swordSound", &PiratesAnimationEvents::swordSound)
      .Operation("CannonFireEvent", &PiratesAnimationEvents::CannonFireEvent)
      .Operation("DrawSwordEvent", &PiratesAnimationEvents::DrawSwordEvent);
}

void PiratesAnimationEvents::CannonFireEvent() { Restart(cannonSound.Get(), swordSound.Get()); }
void PiratesAnimationEvents::DrawSwordEvent() { Restart(swordSound.Get(), cannonSound.Get()); }

// The other sound goes off even when there is none to play.
void PiratesAnimationEvents::Restart(engine::SceneObject* play, engine::SceneObject* off) {
  if (off) off->SetActive(false);
  if (!play) return;
  // Off and on again, so an object still active from the previous event is activated anew.
  play->SetActive(false);
  play->SetActive(true);
  if (auto* source = play->GetComponent<engine::AudioSource>()) {
    source->Stop();
    source->Play();
  }
}

void Cannon::Reflect(engine::TypeBuilder<Cannon>& t) {
  t.Field("horizontalPart", &Cannon::horizontalPart)
      .Field("verticalPart", &Cannon::verticalPart)
      .Field("targetObject", &Cannon::targetObject)
      .Field("muzzle", &Cannon::muzzle)
      .Field("SpawnParent", &Cannon::SpawnParent)
      .Field("projectile", &Cannon::projectile)
      .Field("activateOnFire", &Cannon::activateOnFire)
      .Field("deactivateOnFire", &Cannon::deactivateOnFire)
      .Field("rotateSound", &Cannon::rotateSound)
      .Field("loadSound", &Cannon::loadSound)
      .Field("fireSound", &Cannon::fireSound)
      .Field("aimspeed", &Cannon::aimspeed)
      .Field("FirePower", &Cannon::FirePower)
      .Field("fireWhenReady", &Cannon::fireWhenReady)
      .Operation("CannonRotate", &Cannon::CannonRotate)
      .Operation("CannonLoad", &Cannon::CannonLoad)
      .Operation("CannonFire", &Cannon::CannonFire);
}

// A target object takes precedence over the stored point and is read afresh on each call, so the
// cannon follows it when it moves.
glm::vec3 Cannon::TargetPoint() const {
  if (auto* t = targetObject.Get()) return t->transform().position();
  return target_;
}

float Cannon::setTargetCoordinates(const glm::vec3& point) {
  // Both flags are needed: once fireWhenReady is cleared, a new point replaces the old one even if
  // no shot was fired.
  if (hasTarget_ && fireWhenReady) return kPendingDistance;
  target_ = point;
  hasTarget_ = true;
  fireWhenReady = true;
  const engine::SceneObject* m = muzzle.Get();
  const glm::vec3 from = m ? m->transform().position() : transform().position();
  return glm::distance(from, point);
}

namespace {
// Turns angle (radians) towards goal by at most step, the short way round.
float TurnTowards(float angle, float goal, float step) {
  // The remainder lies within half a turn either way. From 3.0 to -3.0 the plain difference is
  // -6.0, but this gives about 0.28, so the part moves on across the half turn instead of going
  // all the way back.
  float d = std::remainder(goal - angle, 2.0f * glm::pi<float>());
  d = std::clamp(d, -step, step);
  return angle + d;
}
}  // namespace

void Cannon::Update() {
  if (!fireWhenReady || (!hasTarget_ && !targetObject)) return;
  const glm::vec3 goal = TargetPoint();
  // At 3 radians per second and a frame of 0.02 s, a part turns by at most 0.06 radians.
  const float step = aimspeed * engine::Time::deltaTime();
  // Where the goal lies in a part's parent space, from the part's own place.
  auto towards = [&goal](engine::SceneObject& part) {
    engine::Transform* parent = part.transform().parent();
    return (parent ? parent->InverseTransformPoint(goal) : goal) - part.transform().localPosition;
  };
  // Yaw about the parent's up: +z ahead, +x to the right. Read from the part's forward, which holds
  // however Euler angles would be split.
  if (engine::SceneObject* h = horizontalPart.Get()) {
    const glm::vec3 d = towards(*h);
    // A goal straight above or below has no heading, so the yaw stays as it is.
    if (d.x != 0.0f || d.z != 0.0f) {
      const glm::vec3 f = h->transform().localRotation * glm::vec3(0, 0, 1);
      // A goal at x = 1, z = 1 asks for a yaw of a quarter of pi, to the right. The rotation is
      // rebuilt from the yaw alone, which drops any tilt the part had.
      const float yaw = TurnTowards(std::atan2(f.x, f.z), std::atan2(d.x, d.z), step);
      h->transform().localRotation = glm::angleAxis(yaw, glm::vec3(0, 1, 0));
    }
  }
  // Pitch about the parent's right: a positive turn tips the barrel down.
  if (engine::SceneObject* v = verticalPart.Get()) {
    const glm::vec3 d = towards(*v);
    // Only the distance along the ground counts, so the pitch settles on the goal's elevation even
    // while the yaw is still turning.
    const float flat = std::sqrt(d.x * d.x + d.z * d.z);
    if (flat > 0.0f || d.y != 0.0f) {
      const glm::vec3 f = v->transform().localRotation * glm::vec3(0, 0, 1);
      const float now = std::atan2(-f.y, std::sqrt(f.x * f.x + f.z * f.z));
      // The minus sign matches the downward positive turn: a goal 1 ahead and 1 up gives minus a
      // quarter of pi, which raises the barrel.
      const float pitch = TurnTowards(now, -std::atan2(d.y, flat), step);
      v->transform().localRotation = glm::angleAxis(pitch, glm::vec3(1, 0, 0));
    }
  }
}

void Cannon::CannonRotate() {
  if (auto* s = rotateSound.Get()) s->Play();
}

void Cannon::CannonLoad() {
  if (auto* s = loadSound.Get()) s->Play();
}

// Without a projectile or muzzle no ball appears, but the objects are still switched, the sound
// plays and the target is released.
void Cannon::CannonFire() {
  engine::SceneObject* m = muzzle.Get();
  if (!projectile || !m) {
    scenarios::WarnOnce(*this, "Cannon", !projectile ? "projectile is not set" : "muzzle is not set");
  } else if (engine::SceneObject* ball = projectile->Instantiate(SpawnParent.Get())) {
    ball->transform().SetPosition(m->transform().position());
    ball->transform().SetRotation(m->transform().rotation());
    lastProjectile_ = ball;
    // An impulse changes speed by its size divided by the mass: a FirePower of 10 gives a ball of
    // mass 2 a speed of 5.
    if (auto* body = ball->GetComponent<physics::Rigidbody>()) body->AddForce(m->transform().forward() * FirePower, physics::ForceMode::Impulse);
  }
  for (const auto& o : activateOnFire) scenarios::SetActive(o, true);
  for (const auto& o : deactivateOnFire) scenarios::SetActive(o, false);
  if (auto* s = fireSound.Get()) s->Play();
  fireWhenReady = false;
  hasTarget_ = false;
}

void Cannonball::Reflect(engine::TypeBuilder<Cannonball>& t) {
  t.Field("splash", &Cannonball::splash).Operation("DestroyBall", &Cannonball::DestroyBall);
}

// Returns whether the contact was water, even when no splash is set, because OnTriggerEnter
// decides by it whether to destroy the ball.
bool Cannonball::Splash(const physics::Collision& contact) {
  engine::SceneObject* other = contact.gameObject.Get();
  if (!other || !other->GetComponent<WaterInfo>()) return false;
  if (engine::SceneObject* s = splash.Get()) {
    // The identity rotation, w first, keeps the splash upright however the ball has tumbled.
    s->transform().SetRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    s->SetActive(true);
    for (auto* ps : s->GetComponentsInChildren<engine::ParticleSystem>()) ps->Play();
  }
  return true;
}

void Cannonball::OnCollisionEnter(const physics::Collision& collision) { Splash(collision); }

void Cannonball::OnTriggerEnter(const physics::Collision& other) {
  // A further water contact during the delay leaves the pending destruction and its time
  // unchanged.
  if (Splash(other) && !IsInvoking("DestroyBall")) Invoke("DestroyBall", 0.5f);
}

void Cannonball::DestroyBall() { engine::SceneObject::Destroy(&gameObject()); }

}  // namespace Scenarios::Pirates
