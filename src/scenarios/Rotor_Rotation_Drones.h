#pragma once
// One rotor of a drone: turns about its vertical axis by speed × frame time × 100 degrees per frame,
// from a random start angle drawn at its first frame. RotorSpeedController sets the speed.

#include "engine/Component.h"
#include "engine/TypeRegistry.h"

class Rotor_Rotation_Drones : public engine::Component {
 public:
  float speed = 2.0f;
  static void Reflect(engine::TypeBuilder<Rotor_Rotation_Drones>& t);

 protected:
  void Start() override;
  void Update() override;
};
