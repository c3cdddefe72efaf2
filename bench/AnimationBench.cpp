// The page buttons' animators: 100 of them (5 buttons on each of 20 tracked pages) with the packaged
// button controller, stepped once per frame in a given state of their graph.
#include "animation/AnimationTypes.h"
#include "animation/Animator.h"
#include "animation/StateMachineBehaviourRegistry.h"
#include "engine/Application.h"
#include "engine/Assets.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/SceneObject.h"
#include "engine/Time.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

// Adds nothing to the base class. It is registered under both behaviour names below, so the
// benchmarks need none of the app's own behaviours.
class Quiet : public engine::StateMachineBehaviour {};

// range(0): 0 shown and idle, 1 looping in the loading state, 2 popping up (the show clip, restarted
// each time it ends), 3 cross-fading back and forth between loading and shown.
void StepButtonAnimators(benchmark::State& state) {
  // Keeps terminal output out of the timings.
  engine::Log::SetTerminalEnabled(false);
  engine::Engine::Reset();
  engine::Engine::SetClock(std::make_shared<engine::ManualClock>());
  engine::Application::SetStreamingAssetsPath(CATALIVE_SOURCE_DIR "/assets");
  engine::RegisterAnimationTypes();
  engine::StateMachineBehaviourRegistry::Register<Quiet>("ClickAnimationFinishedStateMachineBehavior");
  engine::StateMachineBehaviourRegistry::Register<Quiet>("LoadingAnimationFinishedStateMachnieBeahviour");
  std::string error;
  auto controller = engine::AssetDatabase::Load<engine::AnimatorController>("animations/WorldButton.controller.json", error);
  // The null check has to come first. After SkipWithError the function returns before the timing
  // loop, so nothing is measured.
  if (!controller || !controller->valid()) {
    state.SkipWithError("the button controller does not load");
    return;
  }
  std::vector<engine::Animator*> animators;
  for (int page = 0; page < 20; ++page) {
    auto* canvas = engine::SceneObject::Create("Canvas");
    for (int b = 0; b < 5; ++b) {
      auto* button = engine::SceneObject::Create("WorldButton", canvas);
      auto* animator = button->AddComponent<engine::Animator>();
      animator->controller = controller;
      animators.push_back(animator);
    }
  }
  const int mode = static_cast<int>(state.range(0));
  // All modes start from the activated state; only mode 1 also asks for loading.
  for (auto* a : animators) {
    a->SetTrigger("activate");
    if (mode == 1) a->SetBool("isLoading", true);
  }
  // One second of app time, untimed, so that the opening transitions are not part of the
  // measurement.
  engine::Engine::StepFrames(60, 1.0 / 60.0);
  const float dt = 1.0f / 60.0f;
  int frame = 0;
  for (auto _ : state) {
    // The restart comes every 15 frames, or 0.25 s at 60 frames per second. It happens inside the
    // timed loop, so its cost is counted.
    if (mode == 2 && frame % 15 == 0) {
      for (auto* a : animators) a->Play("Show");
    } else if (mode == 3 && frame % 12 == 0) {
      // Flips every 12 frames, or 0.2 s: true at frame 0, false at 12, true again at 24.
      for (auto* a : animators) a->SetBool("isLoading", (frame / 12) % 2 == 0);
    }
    // Steps the animators alone; the rest of an engine frame is not measured.
    engine::Animator::StepAll(dt);
    ++frame;
  }
  state.counters["animators"] = static_cast<double>(animators.size());
  // The rate divides by the elapsed time and the inversion turns it into seconds per animator
  // step: 1,000 iterations of 100 animators in 0.05 s give 0.5 microseconds.
  state.counters["time_per_animator"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * static_cast<double>(animators.size()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  // Checked after the loop, so that figures for buttons in some other state are marked as an error
  // and not taken for the loading case.
  if (mode == 1 && animators.front()->GetCurrentAnimatorStateInfo(0).name != "Loading")
    state.SkipWithError("the buttons did not reach their loading state");
  engine::Engine::Reset();
}
BENCHMARK(StepButtonAnimators)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMicrosecond);

// Creating button animators as the target set does for a large data set: 3,000 buttons, each binding
// the shared controller to its object and showing its first pose.
void CreateButtonAnimators(benchmark::State& state) {
  engine::Log::SetTerminalEnabled(false);
  engine::Engine::Reset();
  engine::Application::SetStreamingAssetsPath(CATALIVE_SOURCE_DIR "/assets");
  engine::RegisterAnimationTypes();
  engine::StateMachineBehaviourRegistry::Register<Quiet>("ClickAnimationFinishedStateMachineBehavior");
  engine::StateMachineBehaviourRegistry::Register<Quiet>("LoadingAnimationFinishedStateMachnieBeahviour");
  std::string error;
  auto controller = engine::AssetDatabase::Load<engine::AnimatorController>("animations/WorldButton.controller.json", error);
  const int count = static_cast<int>(state.range(0));
  for (auto _ : state) {
    // Making the bare objects is left out of the timing; adding the animators, giving them the
    // controller and querying them is what counts.
    state.PauseTiming();
    auto* root = engine::SceneObject::Create("Pages");
    std::vector<engine::SceneObject*> buttons;
    for (int i = 0; i < count; ++i) buttons.push_back(engine::SceneObject::Create("WorldButton", root));
    state.ResumeTiming();
    for (auto* button : buttons) button->AddComponent<engine::Animator>()->controller = controller;
    // A second pass, once all buttons have their controller. DoNotOptimize keeps the compiler from
    // dropping the otherwise unused result.
    for (auto* button : buttons) benchmark::DoNotOptimize(button->GetComponent<engine::Animator>()->isInert());
    state.PauseTiming();
    // Clears the tree untimed, so that buttons do not pile up from one iteration to the next.
    engine::SceneObject::DestroyImmediate(root);
    state.ResumeTiming();
  }
  // Seconds per button, worked out as above: one iteration of 3,000 buttons in 6 ms gives 2
  // microseconds.
  state.counters["time_per_animator"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * count, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  engine::Engine::Reset();
}
BENCHMARK(CreateButtonAnimators)->Arg(3000)->Unit(benchmark::kMillisecond);

}  // namespace

// Expands to the main function, which runs the benchmarks registered above.
BENCHMARK_MAIN();
