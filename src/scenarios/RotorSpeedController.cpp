/*
 * Drives a group of rotors from one place by blending their speed between the fixed speeds of four
 * states. A request stores the target in next_ and starts a tween from 0 to 1; each tween step
 * writes an interpolated speed to the rotors, and the end of the tween makes the target the
 * current state. Initialize must have collected the rotors before a blend can show.
 */
#include "scenarios/RotorSpeedController.h"

#include "engine/FieldCodec.h"
#include "engine/SceneObject.h"
#include "tweening/Tweener.h"

void RotorSpeedController::Reflect(engine::TypeBuilder<RotorSpeedController>& t) {
  t.Field("DefaultSpeed", &RotorSpeedController::DefaultSpeed)
      .Field("TakeOffSpeed", &RotorSpeedController::TakeOffSpeed)
      .Field("HoverSpeed", &RotorSpeedController::HoverSpeed)
      .Field("FlySpeed", &RotorSpeedController::FlySpeed)
      .Operation("Initialize", &RotorSpeedController::Initialize)
      .Operation("OnBlendComplete", &RotorSpeedController::OnBlendComplete)
      // Markers carry whole numbers: the seconds of the blend.
      .Operation("TakeOff", &RotorSpeedController::TakeOffSeconds)
      .Operation("Hover", &RotorSpeedController::HoverSeconds)
      .Operation("Fly", &RotorSpeedController::FlySeconds);
}

void RotorSpeedController::TakeOffSeconds(int seconds) { TakeOff(static_cast<float>(seconds)); }
void RotorSpeedController::HoverSeconds(int seconds) { Hover(static_cast<float>(seconds)); }
void RotorSpeedController::FlySeconds(int seconds) { Fly(static_cast<float>(seconds)); }

void RotorSpeedController::Start() { Initialize(); }

// Can be called again to rebuild the list, for example after rotors were added. With no rotor
// found it returns early and leaves both states as they were. Otherwise the rotors take
// DefaultSpeed, which replaces the speed set on each rotor itself.
void RotorSpeedController::Initialize() {
  rotors_.clear();
  for (auto* rotor : gameObject().GetComponentsInChildren<Rotor_Rotation_Drones>(true)) rotors_.emplace_back(rotor);
  if (rotors_.empty()) return;
  current_ = next_ = RotorState::OFF;
  for (auto& rotor : rotors_) {
    if (auto* r = rotor.Get()) r->speed = SpeedOf(RotorState::OFF);
  }
}

float RotorSpeedController::SpeedOf(RotorState state) const {
  switch (state) {
    case RotorState::OFF: return DefaultSpeed;
    case RotorState::TAKE_OFF: return TakeOffSpeed;
    case RotorState::HOVER: return HoverSpeed;
    case RotorState::FLYING: return FlySpeed;
  }
  // Reached only by a value outside the four enumerators, such as one cast from an integer.
  return DefaultSpeed;
}

void RotorSpeedController::TakeOff(float time) { BlendTo(RotorState::TAKE_OFF, time); }
void RotorSpeedController::Hover(float time) { BlendTo(RotorState::HOVER, time); }
void RotorSpeedController::Fly(float time) { BlendTo(RotorState::FLYING, time); }

void RotorSpeedController::BlendTo(RotorState state, float time) {
  next_ = state;
  // The callback holds a Ref instead of a bare this, so each tween step can check that the
  // component still resolves before using it.
  const engine::Ref<RotorSpeedController> self(this);
  tweening::Tweener::ValueTo(gameObject(), tweening::TweenArgs()
                                               .Set("from", 0.0f)
                                               .Set("to", 1.0f)
                                               .Set("time", time)
                                               .Set("easetype", tweening::EaseType::EaseOutSine)
                                               .Set("onupdate", std::function<void(float)>([self](float v) {
                                                      if (auto* c = self.Get()) c->OnBlendUpdate(v);
                                                    }))
                                               .Set("oncomplete", "OnBlendComplete"));
}

// Both speeds are looked up at every step, so a changed speed field takes effect during a blend.
// From HOVER (10) to FLYING (20), v = 0.5 gives 15.
void RotorSpeedController::OnBlendUpdate(float v) {
  const float from = SpeedOf(current_), to = SpeedOf(next_);
  for (auto& rotor : rotors_) {
    if (auto* r = rotor.Get()) r->speed = from + (to - from) * v;
  }
}

// Named as a string in the tween's oncomplete and registered under the same name in Reflect; a
// rename has to cover all three places.
void RotorSpeedController::OnBlendComplete() { current_ = next_; }
