// A running scenario's own frame without drawing: the prisoner search scene from its bundle source, in
// the middle of a search (night, helicopter flying, searchlight following, sirens blinking), stepped
// with its scripts, animators, tweens, physics and gestures; and the asteroid ring tumbling.
#include "animation/AnimationTypes.h"
#include "broadcast/Broadcaster.h"
#include "engine/Application.h"
#include "engine/Engine.h"
#include "engine/EngineTypes.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/SceneManager.h"
#include "engine/SceneObject.h"
#include "gestures/GestureTypes.h"
#include "kit/KitTypes.h"
#include "physics/PhysicsTypes.h"
#include "render/RenderSystem.h"
#include "scenarios/HelicopterController.h"
#include "scenarios/PoliceController.h"
#include "scenarios/ScenarioTypes.h"
#include "visualfsm/VisualFsmTypes.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace {

void Prepare() {
  engine::Log::SetTerminalEnabled(false);
  engine::Engine::Reset();
  broadcast::Broadcaster::Reset();
  engine::Engine::SetClock(std::make_shared<engine::ManualClock>());
  engine::Random::InitState(5);
  engine::RegisterEngineTypes();
  engine::RegisterAnimationTypes();
  render::RegisterRenderTypes();
  physics::RegisterPhysicsTypes();
  gestures::RegisterGestureTypes();
  RegisterKitTypes();
  visualfsm::RegisterVisualFsmTypes();
  RegisterScenarioTypes();
}

engine::Scene* LoadBundleScene(const std::string& id, const std::string& scene) {
  const std::string root = std::string(CATALIVE_SOURCE_DIR) + "/samples/bundles/" + id;
  std::ifstream in(root + "/scenes/" + scene + ".scene.json");
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const int provider = engine::SceneManager::AddSourceProvider([&](const std::string& name) -> std::optional<engine::SceneSource> {
    if (name != scene) return std::nullopt;
    return engine::SceneSource{"scenes/" + scene + ".scene.json", text, root};
  });
  engine::Scene* built = engine::SceneManager::LoadSceneNow(scene, engine::LoadSceneMode::Single);
  engine::SceneManager::RemoveSourceProvider(provider);
  return built;
}

void PrisonerSearchFrame(benchmark::State& state) {
  Prepare();
  if (!LoadBundleScene("prisoner-search", "PrisonerSearch")) {
    state.SkipWithError("the prisoner search scene did not load");
    return;
  }
  engine::Engine::StepFrames(2, 1.0 / 60.0);
  auto* game = engine::SceneObject::Find("PrisonerSearch");
  auto* police = game->GetComponent<PoliceController>();
  auto* heli = game->GetComponent<HelicopterController>();
  police->OnStartThugSearchTapped();
  engine::Engine::StepFrames(400, 1.0 / 60.0);  // take-off over, steering allowed
  int frame = 0;
  for (auto _ : state) {
    // A new flight every two seconds between two far points keeps the tweens and the light busy.
    if (frame++ % 120 == 0) heli->MoveToPosition(frame % 240 == 1 ? glm::vec3(0.08f, 0, -0.08f) : glm::vec3(-0.08f, 0, 0.05f));
    engine::Engine::StepFrames(1, 1.0 / 60.0);
  }
  engine::Engine::Reset();
}
BENCHMARK(PrisonerSearchFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
