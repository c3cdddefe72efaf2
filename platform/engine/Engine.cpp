/*
 * Drives the frame loop and holds the clock, hooks and facility steps in one shared state. Step()
 * runs the phases in a fixed order: time and input first, then starts, fixed steps, updates,
 * routines, animation, late updates and rendering, with destroyed objects flushed last. The
 * stepping helpers repeat Step(), moving a manual clock forward before each frame.
 */
#include "engine/Engine.h"

#include "engine/Assets.h"
#include "engine/DelayedCalls.h"
#include "engine/Input.h"
#include "engine/Lifecycle.h"
#include "engine/RoutineScheduler.h"
#include "engine/SceneManager.h"

#include <algorithm>
#include <map>
#include <vector>

namespace engine {
namespace {

struct Hook {
  int id;
  FramePhase phase;
  std::function<void()> fn;
};

struct State {
  std::shared_ptr<Clock> clock = std::make_shared<RealClock>();
  std::vector<Hook> hooks;
  std::vector<std::pair<FramePhase, std::function<void()>>> facilitySteps;
  int nextHook = 1;
  double fixedAccumulator = 0.0;
};

// Built on first use, so hooks can be added before main runs.
State& S() {
  static State state;
  return state;
}

void RunHooks(FramePhase phase) {
  // Facility steps run before the hooks of the same phase. This list is walked in place, so a step
  // must not add another.
  for (const auto& [stepPhase, step] : S().facilitySteps) {
    if (stepPhase == phase) step();
  }
  // Copy: a hook may add or remove hooks. One added waits for the next frame; one removed by an
  // earlier hook of this phase is not called (its owner may be gone).
  std::vector<std::pair<int, std::function<void()>>> due;
  for (const auto& h : S().hooks) {
    if (h.phase == phase) due.emplace_back(h.id, h.fn);
  }
  for (auto& [id, fn] : due) {
    const auto& hooks = S().hooks;
    if (std::none_of(hooks.begin(), hooks.end(), [id = id](const Hook& h) { return h.id == id; })) continue;
    fn();
  }
}

}  // namespace

void Engine::SetClock(std::shared_ptr<Clock> clock) { S().clock = std::move(clock); }
Clock& Engine::clock() { return *S().clock; }

void Engine::Step() {
  Time::BeginFrame(S().clock->Now());
  Input::BeginFrame();
  RunHooks(FramePhase::Input);
  RunHooks(FramePhase::AR);
  SceneManager::ProcessPending();
  Lifecycle::RunStart();
  S().fixedAccumulator += Time::deltaTime();
  const double step = Time::fixedDeltaTime();
  // Cap the catch-up so a slow frame cannot snowball into more and more fixed steps.
  int steps = 0;
  // With a fixed step of 0.02 s, a frame of 0.05 s runs two steps and carries 0.01 s over to the
  // next frame.
  while (S().fixedAccumulator >= step && steps < 8) {
    RunHooks(FramePhase::Fixed);
    Lifecycle::RunFixedUpdate();
    S().fixedAccumulator -= step;
    ++steps;
  }
  // At the cap the leftover time is dropped: a 0.5 s frame runs 0.16 s of fixed steps and forgets
  // the rest.
  if (steps == 8) S().fixedAccumulator = 0.0;
  Lifecycle::RunUpdate();
  // Finished web requests are picked up here, so routines waiting on them resume this frame.
  RunHooks(FramePhase::WebResults);
  RunHooks(FramePhase::BeforeRoutines);
  RoutineScheduler::Instance().RunRoutinePhase();
  DelayedCalls::Instance().RunDue();
  RunHooks(FramePhase::Animation);
  Lifecycle::RunLateUpdate();
  RunHooks(FramePhase::Render);
  RoutineScheduler::Instance().RunEndOfFramePhase();
  Lifecycle::FlushDestroyed();
}

void Engine::StepFrames(int frames, double dt) {
  // With another kind of clock dt has no effect and the frames follow that clock's own time.
  auto* manual = dynamic_cast<ManualClock*>(S().clock.get());
  for (int i = 0; i < frames; ++i) {
    if (manual) manual->Advance(dt);
    Step();
  }
}

bool Engine::StepUntil(const std::function<bool()>& condition, int maxFrames, double dt) {
  for (int i = 0; i < maxFrames; ++i) {
    if (condition()) return true;
    StepFrames(1, dt);
  }
  // Tested once more after the last frame, so a condition met by that frame counts and maxFrames
  // of 0 still tests once.
  return condition();
}

int Engine::AddHook(FramePhase phase, std::function<void()> hook) {
  int id = S().nextHook++;
  S().hooks.push_back(Hook{id, phase, std::move(hook)});
  return id;
}

void Engine::RemoveHook(int id) {
  auto& hooks = S().hooks;
  hooks.erase(std::remove_if(hooks.begin(), hooks.end(), [id](const Hook& h) { return h.id == id; }), hooks.end());
}

void Engine::AddFacilityStep(FramePhase phase, std::function<void()> step, bool first) {
  auto& steps = S().facilitySteps;
  if (first) {
    // Goes ahead of the steps of other phases too, which is harmless because RunHooks filters by
    // phase.
    steps.emplace(steps.begin(), phase, std::move(step));
  } else {
    steps.emplace_back(phase, std::move(step));
  }
}

bool Engine::HasHook(int id) {
  const auto& hooks = S().hooks;
  return std::any_of(hooks.begin(), hooks.end(), [id](const Hook& h) { return h.id == id; });
}

// Facility steps and the hook counter are kept, so facilities stay connected and an old hook id
// cannot match a new hook.
void Engine::Reset() {
  SceneManager::Reset();
  Lifecycle::FlushDestroyed();
  RoutineScheduler::Instance().Clear();
  DelayedCalls::Instance().Clear();
  AssetDatabase::Clear();
  Input::Reset();
  S().hooks.clear();
  S().fixedAccumulator = 0.0;
  S().clock = std::make_shared<RealClock>();
  Time::Reset();
}

}  // namespace engine
