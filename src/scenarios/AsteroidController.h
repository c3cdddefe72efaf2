#pragma once
// The asteroid defence: a ring of asteroids from a template around the container; once SetEnabled(true)
// (the scenario's wiring), a touch on an asteroid turns the satellite towards it, fires a laser bolt and
// destroys it, and a touch into empty space turns and fires into the void. Results and sounds are events
// to the scene's visual state machines. Touches are ignored for WaitAfterHit / WaitAfterMiss seconds
// from the start of each turn; the game switches itself off when all NumAsteroids are destroyed.
//
// SetEnabled(bool) is the game's switch and hides Component::SetEnabled on this class; the component
// itself is enabled through a Component reference (enabling it builds a new ring).

#include "engine/Component.h"
#include "engine/Routine.h"
#include "engine/SceneLoader.h"
#include "engine/SceneObject.h"
#include "engine/TypeRegistry.h"
#include "scenarios/AsteroidAnimExplosion.h"
#include "scenarios/LaserCycle.h"
#include "tweening/EaseType.h"
#include "visualfsm/VisualStateMachine.h"

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <memory>
#include <string>

class AsteroidController : public engine::Component {
 public:
  engine::Ref<engine::SceneObject> AsteroidContainer;
  std::shared_ptr<engine::Template> AsteroidTemplate;
  engine::Ref<engine::SceneObject> Satellite;
  engine::Ref<visualfsm::VisualStateMachine> MainFSM;
  engine::Ref<visualfsm::VisualStateMachine> SoundFSM;
  std::string SuccessEventName = "SUCCESS";
  std::string FailedEventName = "FAILED";
  std::string RotateToTargetEvent = "ROTATE_TO_TARGET";
  std::string ShootProjectileHitEvent = "SHOOT_PROJECTILE_HIT";
  std::string ShootProjectileMissEvent = "SHOOT_PROJECTILE_MISS";
  float SatelliteAimTime = 1.2f;
  float DelayUntilShot = 1.0f;
  float WaitAfterHit = 4.0f;
  float WaitAfterMiss = 2.5f;
  tweening::EaseType AimEasing = tweening::EaseType::EaseOutQuad;
  float LaserExplosionOffset = 0.15f;
  float MaxLaserDistance = 40.0f;
  int NumAsteroids = 7;
  glm::vec2 AsteroidDistanceRange{0.325f, 0.475f};
  glm::vec2 AsteroidVerticalRange{0.02f, 0.18f};
  int asteroidsDestroyed = 0;
  float currentWaitTime = 0.0f;
  float lastShotTime = 0.0f;
  engine::Ref<LaserCycle> laserController;
  glm::quat currentRotation{1.0f, 0.0f, 0.0f, 0.0f};
  glm::quat targetRotation{1.0f, 0.0f, 0.0f, 0.0f};
  engine::Ref<AsteroidAnimExplosion> currentTarget;
  glm::vec3 currentTargetPosition{0.0f};
  bool isEnabled = false;
  static void Reflect(engine::TypeBuilder<AsteroidController>& t);

  void SetEnabled(bool enabled);
  void StartGame() { SetEnabled(true); }
  void StopGame() { SetEnabled(false); }
  // The shot for a touch at a screen point (what Update does with a touch that began this frame).
  void Shoot(glm::vec2 screen);
  void OnTurnComplete();

 protected:
  void Start() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

 private:
  void Initialise();
  void BuildRing();
  void Send(const engine::Ref<visualfsm::VisualStateMachine>& machine, const std::string& event);
  engine::Routine HitSequence();
  engine::Routine MissSequence();
  bool initialised_ = false;
};
