#pragma once
// The frame loop. One Step() is one frame, in this order: input, AR frame processing, scene-load
// completion, Start, fixed steps, Update, routines and delayed calls due, animation and tweens,
// LateUpdate, render, end-of-frame routines, destruction. Facilities plug into their phase by hook.

#include "engine/Time.h"

#include <functional>
#include <memory>
#include <string>

namespace engine {

enum class FramePhase { Input, AR, Fixed, WebResults, BeforeRoutines, Animation, Render };

class Engine {
 public:
  // The clock the frame loop reads; a RealClock unless told otherwise.
  static void SetClock(std::shared_ptr<Clock> clock);
  static Clock& clock();

  static void Step();
  // For tests with a ManualClock: advances the clock by dt before each of n frames.
  static void StepFrames(int frames, double dt);
  // Runs frames until the condition holds or maxFrames have passed; returns whether it holds.
  static bool StepUntil(const std::function<bool()>& condition, int maxFrames, double dt);

  static int AddHook(FramePhase phase, std::function<void()> hook);
  // A facility's own step (the web client's result pick-up, ...): runs before the phase's hooks and,
  // unlike a hook, lives as long as the process, so Reset() does not unplug a library from the loop.
  // `first`: before the steps added so far (the sound mix, which must come before this frame's input).
  static void AddFacilityStep(FramePhase phase, std::function<void()> step, bool first = false);
  static void RemoveHook(int id);
  static bool HasHook(int id);

  // Drops every scene, routine, delayed call and hook; for tests and shut-down.
  static void Reset();
};

}  // namespace engine
