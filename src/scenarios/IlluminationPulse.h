#pragma once
// Scene scripts with no visible behaviour, kept so the scenes that carry them load:
// TrackMoveScriptNewBehaviourScript, IncrementRenderQueue and FlareFlicker do nothing;
// IlluminationPulse logs its curve's value at the current time every frame.

#include "animation/AnimationCurve.h"
#include "engine/Component.h"
#include "engine/TypeRegistry.h"

class TrackMoveScriptNewBehaviourScript : public engine::Component {};
class IncrementRenderQueue : public engine::Component {};
class FlareFlicker : public engine::Component {};

class IlluminationPulse : public engine::Component {
 public:
  engine::AnimationCurve curve{{{0.0f, 0.0f}, {1.0f, 1.0f}}};
  static void Reflect(engine::TypeBuilder<IlluminationPulse>& t);

 protected:
  void Update() override;
};
