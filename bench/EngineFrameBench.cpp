// The frame loop's own cost: one step over many enabled components, and many routines that each
// wait one frame and end.
#include "engine/Component.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Routine.h"
#include "engine/SceneObject.h"
#include "engine/Time.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// The empty override gives the engine something to call in every frame while adding no work of its
// own, so the time measured is the loop's.
class Idle : public engine::Component {
 protected:
  void Update() override {}
};

class Waiter : public engine::Component {
 public:
  // The counter is held by reference across the suspension, so the caller's variable must live
  // until the routine has ended. It rises only after the wait, which lets the benchmark tell ended
  // routines from waiting ones.
  static engine::Routine WaitOneFrame(int& done) {
    co_await engine::NextFrame{};
    ++done;
  }
};

void FrameOver10kComponents(benchmark::State& state) {
  engine::Log::SetTerminalEnabled(false);
  engine::Engine::Reset();
  auto clock = std::make_shared<engine::ManualClock>();
  engine::Engine::SetClock(clock);
  const int count = static_cast<int>(state.range(0));
  // A realistic shape: a hundred parents with a hundred children each.
  for (int p = 0; p < count / 100; ++p) {
    auto* parent = engine::SceneObject::Create("Parent");
    for (int c = 0; c < 100; ++c) engine::SceneObject::Create("C", parent)->AddComponent<Idle>();
  }
  engine::Engine::StepFrames(1, 1.0 / 60.0);  // Start runs once
  for (auto _ : state) engine::Engine::StepFrames(1, 1.0 / 60.0);
  state.counters["components"] = count;
  engine::Engine::Reset();
}
BENCHMARK(FrameOver10kComponents)->Arg(10000)->Unit(benchmark::kMicrosecond);

void StepRoutinesThatWaitOneFrame(benchmark::State& state) {
  engine::Log::SetTerminalEnabled(false);
  engine::Engine::Reset();
  engine::Engine::SetClock(std::make_shared<engine::ManualClock>());
  auto* owner = engine::SceneObject::Create("Owner")->AddComponent<Waiter>();
  const int count = static_cast<int>(state.range(0));
  for (auto _ : state) {
    // Starting the routines is left out of the time; the single step that resumes and ends them is
    // what is measured.
    state.PauseTiming();
    int done = 0;
    for (int i = 0; i < count; ++i) owner->StartRoutine(Waiter::WaitOneFrame(done));
    state.ResumeTiming();
    engine::Engine::StepFrames(1, 1.0 / 60.0);
    benchmark::DoNotOptimize(done);
    // One step has to end them all: with 100,000 started, a count of 99,999 already fails the run.
    if (done != count) state.SkipWithError("not every routine ended");
  }
  state.counters["routines"] = count;
  engine::Engine::Reset();
}
BENCHMARK(StepRoutinesThatWaitOneFrame)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
