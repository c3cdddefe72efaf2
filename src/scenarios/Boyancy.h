#pragma once
// Floating: local height = zeroLevelHeight + sin(random phase + time × speed) × force.

#include "engine/Component.h"
#include "engine/TypeRegistry.h"

class Boyancy : public engine::Component {
 public:
  float zeroLevelHeight = 0.0f;
  float speed = 1.0f;
  float force = 1.0f;
  static void Reflect(engine::TypeBuilder<Boyancy>& t);
  float phase() const { return phase_; }

 protected:
  void Start() override;
  void Update() override;

 private:
  float phase_ = 0.0f;
};
