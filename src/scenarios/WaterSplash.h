#pragma once
// Plays one of its splash systems, picked at random, every 3 … 6 s.

#include "engine/Component.h"
#include "engine/ParticleSystem.h"
#include "engine/TypeRegistry.h"

#include <vector>

class WaterSplash : public engine::Component {
 public:
  std::vector<engine::Ref<engine::ParticleSystem>> splashes;
  static void Reflect(engine::TypeBuilder<WaterSplash>& t);

 protected:
  void Start() override;
  void Update() override;

 private:
  float timer_ = 0.0f;
};

// Clears (stops) every particle system below it when it is disabled.
class ClearParticles : public engine::Component {
 protected:
  void OnDisable() override;
};
