/*
 * Runs a shooting game in turns: a touch picks a target, a tween turns the satellite, and a timed
 * routine fires and reports the result. Shoot stores the target, the aim point and the wait;
 * OnTurnComplete and the two sequences read them later. These fields are shared by successive
 * shots, so the waits must outlast a whole turn and shot. An empty currentTarget is what marks a
 * miss.
 */
#include "scenarios/AsteroidController.h"

#include "engine/Camera.h"
#include "engine/FieldCodec.h"
#include "engine/Input.h"
#include "engine/Random.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "physics/Contacts.h"
#include "physics/Physics.h"
#include "tweening/Tweener.h"

#include <cmath>

void AsteroidController::Reflect(engine::TypeBuilder<AsteroidController>& t) {
  t.Field("AsteroidContainer", &AsteroidController::AsteroidContainer)
      .Field("AsteroidTemplate", &AsteroidController::AsteroidTemplate)
      .Field("Satellite", &AsteroidController::Satellite)
      .Field("MainFSM", &AsteroidController::MainFSM)
      .Field("SoundFSM", &AsteroidController::SoundFSM)
      .Field("SuccessEventName", &AsteroidController::SuccessEventName)
      .Field("FailedEventName", &AsteroidController::FailedEventName)
      .Field("RotateToTargetEvent", &AsteroidController::RotateToTargetEvent)
      .Field("ShootProjectileHitEvent", &AsteroidController::ShootProjectileHitEvent)
      .Field("ShootProjectileMissEvent", &AsteroidController::ShootProjectileMissEvent)
      .Field("SatelliteAimTime", &AsteroidController::SatelliteAimTime)
      .Field("DelayUntilShot", &AsteroidController::DelayUntilShot)
      .Field("WaitAfterHit", &AsteroidController::WaitAfterHit)
      .Field("WaitAfterMiss", &AsteroidController::WaitAfterMiss)
      .Field("AimEasing", &AsteroidController::AimEasing)
      .Field("LaserExplosionOffset", &AsteroidController::LaserExplosionOffset)
      .Field("MaxLaserDistance", &AsteroidController::MaxLaserDistance)
      .Field("NumAsteroids", &AsteroidController::NumAsteroids)
      .Field("AsteroidDistanceRange", &AsteroidController::AsteroidDistanceRange)
      .Field("AsteroidVerticalRange", &AsteroidController::AsteroidVerticalRange)
      .Operation("StartGame", &AsteroidController::StartGame)
      .Operation("StopGame", &AsteroidController::StopGame)
      .Operation("OnTurnComplete", &AsteroidController::OnTurnComplete);
}

// The first frame and every enabling set the game up; Start covers the first, OnEnable the later ones.
void AsteroidController::Start() {
  // OnEnable skips the setup until initialised_ is set, so the ring is built once at the beginning
  // and not twice.
  if (!initialised_) Initialise();
}

void AsteroidController::OnEnable() {
  if (initialised_) Initialise();
}

void AsteroidController::Initialise() {
  initialised_ = true;
  // Each setup leaves the game switched off, so SetEnabled(true) is needed again after the
  // component is re-enabled.
  isEnabled = false;
  asteroidsDestroyed = 0;
  currentWaitTime = WaitAfterHit;
  // Dated back by one full wait so that the first touch counts at once: at time 10 with a wait of
  // 4 this stores 6, and Update sees 10 - 6 = 4, which is no longer below the wait.
  lastShotTime = engine::Time::time() - currentWaitTime;
  currentTarget.Reset();
  if (auto* s = Satellite.Get()) laserController = s->GetComponent<LaserCycle>();
  BuildRing();
}

// Stops both halves of a shot in progress, the waiting sequence and the turning tween, so that no
// late shot or result reaches the next ring.
void AsteroidController::OnDisable() {
  StopAllRoutines();
  tweening::Tweener::Stop(gameObject());
}

void AsteroidController::SetEnabled(bool enabled) { isEnabled = enabled; }

void AsteroidController::BuildRing() {
  engine::SceneObject* container = AsteroidContainer.Get();
  if (!container) return;
  // Clears out the previous ring, and anything else placed under the container, before the new
  // copies are added.
  for (const auto& child : container->children()) engine::SceneObject::Destroy(child.get());
  for (int i = 1; i <= NumAsteroids; ++i) {
    const int jitter = engine::Random::Range(-6, 6);
    const float r = engine::Random::Range(AsteroidDistanceRange.x, AsteroidDistanceRange.y);
    // Even spacing plus a few degrees of jitter: with 7 asteroids the first sits at 360 / 7, about
    // 51.4°, and a jitter of -3 makes that 48.4°. The loop runs only for a positive NumAsteroids,
    // so the division never meets zero.
    const float a = glm::radians(360.0f * static_cast<float>(i) / static_cast<float>(NumAsteroids) +
                                 static_cast<float>(jitter));
    const float h = engine::Random::Range(AsteroidVerticalRange.x, AsteroidVerticalRange.y);
    if (!AsteroidTemplate) continue;
    engine::SceneObject* copy = AsteroidTemplate->Instantiate(container);
    if (!copy) continue;
    copy->transform().localScale = glm::vec3(1.0f);
    // The angle and radius give a point on a circle in the container's local x-z plane; h lifts it
    // along y.
    copy->transform().localPosition = {r * std::cos(a), h, r * std::sin(a)};
  }
}

void AsteroidController::Update() {
  if (!isEnabled) return;
  // Touches during the wait are dropped, not queued.
  if (engine::Time::time() - lastShotTime < currentWaitTime) return;
  for (const auto& e : engine::Input::PointerEvents()) {
    if (e.phase == engine::PointerPhase::Down) {
      Shoot(e.position);
      // Only the first touch that began this frame is used, as a second would overwrite the target
      // of the first.
      return;
    }
  }
}

// Sets up everything the later steps need, then starts the turn. All early returns come before any
// field is changed, so a touch that is ignored leaves the previous shot's state and wait
// untouched.
void AsteroidController::Shoot(glm::vec2 screen) {
  engine::Camera* camera = engine::Camera::main();
  engine::SceneObject* satellite = Satellite.Get();
  if (!camera || !satellite) return;
  const engine::Ray ray = camera->ScreenPointToRay(screen);
  physics::RaycastHit hit;
  glm::vec3 aimDirection;
  if (physics::Physics::Raycast(ray, hit)) {
    engine::SceneObject* object = hit.gameObject();
    auto* asteroid = object ? object->GetComponent<AsteroidAnimExplosion>() : nullptr;
    // Covers hits on other objects as well as asteroids already exploding; neither counts as a
    // miss.
    if (!asteroid || asteroid->IsDestroyed) return;  // ignored, and no wait starts
    currentTarget = asteroid;
    // The position is stored now because the laser fires after the turn and may no longer have a
    // live target to ask.
    currentTargetPosition = asteroid->transform().position();
    currentWaitTime = WaitAfterHit;
    aimDirection = currentTargetPosition - satellite->transform().position();
  } else {
    currentTarget.Reset();
    currentTargetPosition = ray.origin + ray.direction * MaxLaserDistance;
    currentWaitTime = WaitAfterMiss;
    aimDirection = currentTargetPosition;
  }
  // A vector of almost no length cannot be normalised into a usable direction, so a fixed forward
  // aim replaces it.
  if (glm::length(aimDirection) < 1e-6f) aimDirection = glm::vec3(0, 0, 1);
  // Look along the aim, then tip over by 90° about the own right axis: the barrel is the local up.
  const glm::quat look = glm::quatLookAtLH(glm::normalize(aimDirection), glm::vec3(0, 1, 0));
  targetRotation = look * glm::angleAxis(glm::radians(90.0f), glm::vec3(1, 0, 0));

  lastShotTime = engine::Time::time();
  // Start of the blend, taken once; the steps below compute from it rather than from the
  // satellite's latest rotation, so v alone decides the progress.
  currentRotation = satellite->transform().rotation();
  Send(SoundFSM, RotateToTargetEvent);
  const engine::Ref<AsteroidController> self(this);
  tweening::Tweener::ValueTo(gameObject(), tweening::TweenArgs()
                                               .Set("from", 0.0f)
                                               .Set("to", 1.0f)
                                               .Set("time", SatelliteAimTime)
                                               .Set("easetype", AimEasing)
                                               .Set("onupdate", std::function<void(float)>([self](float v) {
                                                      // The controller or the satellite may be gone by the
                                                      // time a step runs, so both are looked up again each
                                                      // time.
                                                      AsteroidController* c = self.Get();
                                                      engine::SceneObject* s = c ? c->Satellite.Get() : nullptr;
                                                      if (!s) return;
                                                      glm::quat to = c->targetRotation;
                                                      // A quaternion and its negative describe the same
                                                      // rotation. A negative dot product means the blend
                                                      // would go the long way round, so the sign is
                                                      // flipped to take the short one.
                                                      if (glm::dot(c->currentRotation, to) < 0.0f) to = -to;
                                                      // A linear blend of two unit quaternions is shorter
                                                      // than unit length in between, so it is normalised
                                                      // before use as a rotation.
                                                      s->transform().SetRotation(glm::normalize(
                                                          glm::lerp(c->currentRotation, to, v)));
                                                    }))
                                               .Set("oncomplete", "OnTurnComplete"));
}

// Reached through the tween's "oncomplete" name, which must match the operation registered in
// Reflect.
void AsteroidController::OnTurnComplete() {
  if (currentTarget) StartRoutine(HitSequence());
  else StartRoutine(MissSequence());
}

void AsteroidController::Send(const engine::Ref<visualfsm::VisualStateMachine>& machine, const std::string& event) {
  if (auto* m = machine.Get()) m->SendEvent(event);
}

// With the default times the blast comes 1.2 + 1.0 + 0.15 = 2.35 s after the touch, well inside
// the 4 s wait, so no new touch can replace currentTarget before it is used here.
engine::Routine AsteroidController::HitSequence() {
  co_await engine::WaitForSeconds{DelayUntilShot};
  if (auto* laser = laserController.Get()) laser->FireLaser(currentTargetPosition, false);
  Send(SoundFSM, ShootProjectileHitEvent);
  co_await engine::WaitForSeconds{LaserExplosionOffset};
  // If the asteroid is already gone, the shot still counts and success is still sent.
  if (auto* asteroid = currentTarget.Get()) asteroid->DestroyAsteroid();
  currentTarget.Reset();
  Send(MainFSM, SuccessEventName);
  ++asteroidsDestroyed;
  // Ends touch handling after the last hit; asteroidsDestroyed returns to 0 only with the next
  // setup.
  if (asteroidsDestroyed >= NumAsteroids) isEnabled = false;
}

// Same timing as a hit, 2.35 s by default, which also fits the shorter 2.5 s wait. Nothing is
// counted, so misses are unlimited.
engine::Routine AsteroidController::MissSequence() {
  co_await engine::WaitForSeconds{DelayUntilShot};
  if (auto* laser = laserController.Get()) laser->FireLaser(currentTargetPosition, true);
  Send(SoundFSM, ShootProjectileMissEvent);
  co_await engine::WaitForSeconds{LaserExplosionOffset};
  Send(MainFSM, FailedEventName);
}
