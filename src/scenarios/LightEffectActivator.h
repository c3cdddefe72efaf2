#pragma once
// The lane lights under a dome. ActivateLane() / DeactivateLane() switch the lane light (and hide the
// effects unless DomeLightFXState). CycleLaneFX() advances to the next effect object (wrapping),
// shows only it while the lane is active, and hides it after NumberOfCycles × 2 s unless
// DomeLightFXState.

#include "engine/Component.h"
#include "engine/SceneObject.h"
#include "engine/TypeRegistry.h"

#include <vector>

class LightEffectActivator : public engine::Component {
 public:
  engine::Ref<engine::SceneObject> laneLight;
  std::vector<engine::Ref<engine::SceneObject>> effects;
  bool DomeLightFXState = false;
  int NumberOfCycles = 4;
  static void Reflect(engine::TypeBuilder<LightEffectActivator>& t);

  void ActivateLane();
  void DeactivateLane();
  void CycleLaneFX();
  void HideCurrentFX();
  int currentEffect() const { return current_; }
  bool laneActive() const { return active_; }

 private:
  void HideAll();
  int current_ = -1;
  bool active_ = false;
};
