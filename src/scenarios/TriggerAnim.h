/*
 * Routes a trigger name to one of five animators, chosen by which public method is called. The
 * trigger text comes from the caller, so one method can start several different animations on its
 * part. TruckVanishing stands apart: it takes no argument and works on the smoke and the extras.
 */
#pragma once
// The building scene's markers: TriggerRoof/Stairs/Door/Cockpit/Truck(trigger) set the trigger on
// that part's state machine; TruckVanishing() puffs smoke and hides the vehicle's extra objects.

#include "animation/Animator.h"
#include "engine/Component.h"
#include "engine/ParticleSystem.h"
#include "engine/SceneObject.h"
#include "engine/TypeRegistry.h"

#include <string>
#include <vector>

class TriggerAnim : public engine::Component {
 public:
  engine::Ref<engine::Animator> roof;
  engine::Ref<engine::Animator> stairs;
  engine::Ref<engine::Animator> door;
  engine::Ref<engine::Animator> cockpit;
  engine::Ref<engine::Animator> truck;
  engine::Ref<engine::ParticleSystem> smokePuff;
  std::vector<engine::Ref<engine::SceneObject>> truckExtras;
  static void Reflect(engine::TypeBuilder<TriggerAnim>& t);

  // The second argument repeats the member's name for the warning in Fire, so keep the two in step
  // when renaming a field.
  void TriggerRoof(const std::string& trigger) { Fire(roof, "roof", trigger); }
  void TriggerStairs(const std::string& trigger) { Fire(stairs, "stairs", trigger); }
  void TriggerDoor(const std::string& trigger) { Fire(door, "door", trigger); }
  void TriggerCockpit(const std::string& trigger) { Fire(cockpit, "cockpit", trigger); }
  void TriggerTruck(const std::string& trigger) { Fire(truck, "truck", trigger); }
  void TruckVanishing();

 private:
  void Fire(const engine::Ref<engine::Animator>& part, const char* field, const std::string& trigger);
};
