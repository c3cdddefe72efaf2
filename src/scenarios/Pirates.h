#pragma once
// The pirate scene (registered as "Scenarios.Pirates.<class>"):
// - PiratesAnimationEvents: CannonFireEvent() / DrawSwordEvent() restart and play one sound object
//   and switch the other off.
// - Cannon: while fireWhenReady, turns its horizontal part (yaw only) and its vertical part (pitch
//   only) towards the target by at most aimspeed radians per second; CannonFire() creates the
//   projectile at the muzzle and pushes it forward with FirePower.
// - Cannonball: on touching water (an object with WaterInfo) shows its splash, unturned, and plays
//   it; a trigger contact with water also destroys the ball 0.5 s later.
// - WaterInfo: marks water.

#include "engine/AudioSource.h"
#include "engine/Component.h"
#include "engine/SceneLoader.h"
#include "engine/SceneObject.h"
#include "engine/TypeRegistry.h"
#include "physics/Contacts.h"

#include <glm/glm.hpp>

#include <memory>
#include <vector>

namespace Scenarios::Pirates {

class PiratesAnimationEvents : public engine::Component {
 public:
  engine::Ref<engine::SceneObject> cannonSound;
  engine::Ref<engine::SceneObject> swordSound;
  static void Reflect(engine::TypeBuilder<PiratesAnimationEvents>& t);
  void CannonFireEvent();
  void DrawSwordEvent();

 private:
  static void Restart(engine::SceneObject* play, engine::SceneObject* off);
};

class Cannon : public engine::Component {
 public:
  static constexpr float kPendingDistance = 100000.0f;
  engine::Ref<engine::SceneObject> horizontalPart;
  engine::Ref<engine::SceneObject> verticalPart;
  engine::Ref<engine::SceneObject> targetObject;
  engine::Ref<engine::SceneObject> muzzle;
  engine::Ref<engine::SceneObject> SpawnParent;
  std::shared_ptr<engine::Template> projectile;
  std::vector<engine::Ref<engine::SceneObject>> activateOnFire;
  std::vector<engine::Ref<engine::SceneObject>> deactivateOnFire;
  engine::Ref<engine::AudioSource> rotateSound;
  engine::Ref<engine::AudioSource> loadSound;
  engine::Ref<engine::AudioSource> fireSound;
  float aimspeed = 3.0f;
  float FirePower = 10.0f;
  bool fireWhenReady = false;
  static void Reflect(engine::TypeBuilder<Cannon>& t);

  // Stores the point to aim at and returns its distance from the muzzle; while a target is set and
  // its shot still pending, returns kPendingDistance and keeps the old one.
  float setTargetCoordinates(const glm::vec3& point);
  void CannonRotate();
  void CannonLoad();
  void CannonFire();
  engine::SceneObject* lastProjectile() const { return lastProjectile_.Get(); }

 protected:
  void Update() override;

 private:
  glm::vec3 TargetPoint() const;
  glm::vec3 target_{0.0f};
  bool hasTarget_ = false;
  engine::Ref<engine::SceneObject> lastProjectile_;
};

class WaterInfo : public engine::Component {};

class Cannonball : public engine::Component, public physics::ContactListener {
 public:
  engine::Ref<engine::SceneObject> splash;
  static void Reflect(engine::TypeBuilder<Cannonball>& t);
  void OnCollisionEnter(const physics::Collision& collision) override;
  void OnTriggerEnter(const physics::Collision& other) override;
  void DestroyBall();

 private:
  bool Splash(const physics::Collision& contact);
};

}  // namespace Scenarios::Pirates
