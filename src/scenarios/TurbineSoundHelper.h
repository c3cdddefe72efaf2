#pragma once
// The turbine's engine sound: pitch 1 … 2 by the turbine's absolute speed within 150 … 500.

#include "engine/AudioSource.h"
#include "engine/Component.h"
#include "engine/TypeRegistry.h"
#include "scenarios/Rotate.h"

class TurbineSoundHelper : public engine::Component {
 public:
  engine::Ref<Turbine_Rotator> turbine;
  engine::Ref<engine::AudioSource> engineSound;
  static void Reflect(engine::TypeBuilder<TurbineSoundHelper>& t);
  static float PitchFor(float speed);

 protected:
  void Update() override;
};
