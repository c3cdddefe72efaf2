#pragma once
// Blends the speed of a drone's rotors (the Rotor_Rotation_Drones among its children) between four
// states: OFF, TAKE_OFF, HOVER and FLYING. TakeOff(t), Hover(t) and Fly(t) tween from the current
// state's speed to the next one's over t seconds with ease-out sine; the current state changes when
// the blend ends, and a new request does not stop a running blend. Markers pass t in whole seconds.

#include "engine/Component.h"
#include "engine/TypeRegistry.h"
#include "scenarios/Rotor_Rotation_Drones.h"

#include <vector>

enum class RotorState { OFF = 0, TAKE_OFF = 1, HOVER = 2, FLYING = 3 };

class RotorSpeedController : public engine::Component {
 public:
  float DefaultSpeed = 0.0f;
  float TakeOffSpeed = 15.0f;
  float HoverSpeed = 10.0f;
  float FlySpeed = 20.0f;
  static void Reflect(engine::TypeBuilder<RotorSpeedController>& t);

  void Initialize();
  void TakeOff(float time);
  void Hover(float time);
  void Fly(float time);
  void TakeOffSeconds(int seconds);
  void HoverSeconds(int seconds);
  void FlySeconds(int seconds);
  float SpeedOf(RotorState state) const;
  RotorState currentState() const { return current_; }
  RotorState nextState() const { return next_; }
  const std::vector<engine::Ref<Rotor_Rotation_Drones>>& rotors() const { return rotors_; }

 protected:
  void Start() override;

 private:
  void BlendTo(RotorState state, float time);
  void OnBlendUpdate(float v);
  void OnBlendComplete();
  std::vector<engine::Ref<Rotor_Rotation_Drones>> rotors_;
  RotorState current_ = RotorState::OFF;
  RotorState next_ = RotorState::OFF;
};
