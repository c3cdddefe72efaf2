#pragma once
// Scales its child particle systems with the content: records each one's start speed and size when
// created; OnScale(f) sets both to the recorded values times f (warning "Kein Partikel-System
// hinterlegt!" when there is none).

#include "engine/Component.h"
#include "engine/ParticleSystem.h"
#include "engine/TypeRegistry.h"

#include <string>
#include <vector>

class ScaleableParticles : public engine::Component {
 public:
  static void Reflect(engine::TypeBuilder<ScaleableParticles>& t);
  void OnScale(float factor);
  void OnScaleText(const std::string& factor);

 protected:
  void Awake() override;

 private:
  struct Recorded {
    engine::Ref<engine::ParticleSystem> system;
    float startSpeed = 0.0f;
    float startSize = 0.0f;
  };
  std::vector<Recorded> recorded_;
};
