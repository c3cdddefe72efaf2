#pragma once
// One sheaf on the conveyor: it rides a belt anchor (taking its position and rotation every frame and
// measuring the anchor's speed), is thrown off at the top ("ConveyorEnd") with an impulse that grows
// with the belt's speed (`impulseVector` in the axes of the conveyor it rides under, its size in the
// world's units), and reports landing on the trailer bed ("TrailerBed") with
// "ON_PARENT_WHEAT_ON_TRACTOR" and its transform.

#include "engine/Component.h"
#include "engine/Routine.h"
#include "engine/SceneObject.h"
#include "engine/TypeRegistry.h"
#include "physics/Contacts.h"

#include <glm/glm.hpp>

class WheatController : public engine::Component, public physics::ContactListener {
 public:
  glm::vec3 impulseVector{0.0f, 0.0f, 1.0f};
  bool isEnabled = false;
  float minVelocity = 10.0f;
  float maxVelocity = 50.0f;
  float minImpulseForce = 0.5f;
  float maxImpulseForce = 1.5f;
  engine::Ref<engine::SceneObject> anchor;
  glm::vec3 lastPosition{0.0f};
  float velocity = 0.0f;
  static void Reflect(engine::TypeBuilder<WheatController>& t);

  // Attaches the sheaf under parent, riding anchor.
  void SetParent(engine::Transform& parent, engine::SceneObject& rideOn);
  // The impulse strength for a belt speed: minImpulseForce … maxImpulseForce over minVelocity … maxVelocity.
  float ImpulseForce(float speed) const;
  void OnTriggerEnter(const physics::Collision& other) override;

 protected:
  void Update() override;

 private:
  engine::Routine Settle();
  void Throw();
};
