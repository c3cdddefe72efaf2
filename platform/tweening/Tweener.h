#pragma once
// Tweens of an object's position, scale or rotation, and of a plain number reported to a callback,
// started from a TweenArgs table and stepped once per frame in the frame's animation phase with scaled
// time. A tween belongs to its object: it waits while the object is inactive and ends with it.
//
// Keys (all optional unless said):
//   MoveTo    "x" "y" "z" (floats) or "position" (vec3): the end; axes not given keep their value;
//             "islocal" (bool, false): local instead of world position
//   ScaleTo   "x" "y" "z" or "scale": the end local scale
//   RotateTo  "x" "y" "z" or "rotation": end Euler angles in degrees; "islocal" (bool, false)
//   ValueTo   "from", "to" (floats, required), "onupdate" (function of the value, required)
//   every kind: "time" (seconds, 1) or "speed" (units per second; replaces time), "delay" (seconds, 0),
//             "easetype" (EaseType, its number or its name; linear), "looptype" (LoopType or "none",
//             "loop", "pingPong"; none), "name" (text, for StopByName), "oncomplete" (operation name),
//             "oncompletetarget" (object; the tween's own), "oncompleteparams" (text)
// When a tween without loop ends, the operation "oncomplete" is called on every component of the
// completion target that has it: with the parameter text where the operation takes one, else without.
// Looping tweens never end by themselves. A table with an unknown key, a value of the wrong type, a
// number that is not finite or a negative time is refused with one error line naming the object and
// the key, and no tween starts.

#include "engine/Object.h"
#include "engine/SceneObject.h"
#include "tweening/TweenArgs.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tweening {

enum class TweenKind { MoveTo, ScaleTo, RotateTo, ValueTo };
// "MoveTo", "ScaleTo", "RotateTo", "ValueTo".
const char* TweenKindName(TweenKind kind);

class Tweener {
 public:
  // Each returns false (with its error line) when the table is refused.
  static bool MoveTo(engine::SceneObject& object, const TweenArgs& args);
  static bool ScaleTo(engine::SceneObject& object, const TweenArgs& args);
  static bool RotateTo(engine::SceneObject& object, const TweenArgs& args);
  static bool ValueTo(engine::SceneObject& object, const TweenArgs& args);
  static bool Start(TweenKind kind, engine::SceneObject& object, const TweenArgs& args);

  // Stop at once, where the tween has got to, without completion.
  static void Stop(const engine::SceneObject& object);
  static void Stop(const engine::SceneObject& object, TweenKind kind);
  // By kind name ("MoveTo", ...); an unknown name stops nothing.
  static void Stop(const engine::SceneObject& object, std::string_view kindName);
  static void StopByName(std::string_view name);
  static void StopAll();

  static size_t Count();
  static size_t Count(const engine::SceneObject& object);
  static size_t Count(const engine::SceneObject& object, TweenKind kind);

  // Advances every tween by deltaTime seconds; the animation phase calls it with the scaled frame time.
  static void StepAll(float deltaTime);

  struct Tween;  // the running state, private to the implementation

 private:
  static std::vector<Tween>& Tweens();
};

// Plugs the tweens into the frame's animation phase (once per process).
void RegisterTweening();

}  // namespace tweening
