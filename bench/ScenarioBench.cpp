// A running scenario's own frame without drawing: the prisoner search scene from its bundle source, in
// the middle of a search (night, helicopter flying, searchlight following, sirens blinking), stepped
// with its scripts, animators, tweens, physics and gestures; the farm with its belt running and sheaves
// thrown off its end; and the asteroid ring tumbling.
#include "animation/AnimationTypes.h"
#include "broadcast/Broadcaster.h"
#include "engine/Application.h"
#include "engine/Camera.h"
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
#include "engine/Renderer.h"
#include "render/LensFlare.h"
#include "render/LineRenderer.h"
#include "scenarios/AnimateTextureOffset.h"
#include "scenarios/ConveyorController.h"
#include "scenarios/DrawLineRenderer.h"
#include "scenarios/HelicopterController.h"
#include "scenarios/LensFlareController.h"
#include "scenarios/LookAt.h"
#include "scenarios/SubmarinAnimations.h"
#include "scenarios/UpdateShaderColorParameter.h"
#include "scenarios/PoliceController.h"
#include "scenarios/ScenarioTypes.h"
#include "visualfsm/VisualFsmTypes.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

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

// The belt turned steadily as a crank would turn it: sheaves come up from the hay, ride the belt and are
// thrown off its end into the physics world, up to the conveyor's limit, then lie there.
void FarmFrame(benchmark::State& state) {
  Prepare();
  if (!LoadBundleScene("farm", "Farm")) {
    state.SkipWithError("the farm scene did not load");
    return;
  }
  engine::Engine::StepFrames(2, 1.0 / 60.0);
  auto* belt = engine::SceneObject::Find("Belt");
  auto* conveyor = belt ? belt->GetComponent<ConveyorController>() : nullptr;
  if (!conveyor) {
    state.SkipWithError("the farm has no conveyor");
    return;
  }
  for (auto _ : state) {
    conveyor->SampleWithOffset(0.01f);
    engine::Engine::StepFrames(1, 1.0 / 60.0);
  }
  state.counters["sheaves_made"] = conveyor->wheatsMade();
  engine::Engine::Reset();
}
BENCHMARK(FarmFrame)->Unit(benchmark::kMicrosecond);

// The asteroid ring tumbling round the satellite with the meteor's physics pieces at rest.
void AsteroidDefenceFrame(benchmark::State& state) {
  Prepare();
  if (!LoadBundleScene("asteroid-defence", "AsteroidDefence")) {
    state.SkipWithError("the asteroid defence scene did not load");
    return;
  }
  engine::Engine::StepFrames(120, 1.0 / 60.0);
  for (auto _ : state) engine::Engine::StepFrames(1, 1.0 / 60.0);
  engine::Engine::Reset();
}
BENCHMARK(AsteroidDefenceFrame)->Unit(benchmark::kMicrosecond);

// A scene busy with the small per-frame scripts: 20 each of look-ats, position constraints, scrolling
// textures, colour pulses, lens flares, four-point lines and drilling timers, all moving.
void SmallScriptsFrame(benchmark::State& state) {
  Prepare();
  auto* cam = engine::SceneObject::Create("Main Camera");
  cam->tag = "MainCamera";
  cam->AddComponent<engine::Camera>();
  auto* target = engine::SceneObject::Create("Target");
  std::vector<engine::SceneObject*> anchors;
  for (int i = 0; i < 4; ++i) anchors.push_back(engine::SceneObject::Create("Anchor"));
  for (int i = 0; i < 20; ++i) {
    auto* eye = engine::SceneObject::Create("Eye");
    eye->transform().localPosition = {static_cast<float>(i), 0, 0};
    eye->AddComponent<LookAt>()->target = target;
    auto* knot = engine::SceneObject::Create("Knot");
    knot->SetActive(false);
    auto* c = knot->AddComponent<SimplePositionConstraint>();
    c->anchorA = anchors[0];
    c->anchorB = anchors[1];
    knot->SetActive(true);
    auto* water = engine::SceneObject::Create("Water");
    water->AddComponent<engine::Renderer>();
    water->AddComponent<AnimateTextureOffset>();
    water->AddComponent<UpdateShaderColorParameter>()->parameterName = "_EmissionColor";
    auto* sun = engine::SceneObject::Create("Sun");
    sun->AddComponent<render::LensFlare>();
    sun->AddComponent<LensFlareController>();
    auto* rope = engine::SceneObject::Create("Rope");
    rope->AddComponent<render::LineRenderer>();
    auto* line = rope->AddComponent<DrawLineRenderer>();
    for (auto* a : anchors) line->anchors.push_back(a);
    engine::SceneObject::Create("Drill")->AddComponent<SubmarinAnimations>();
  }
  engine::Engine::StepFrames(2, 1.0 / 60.0);
  float t = 0.0f;
  for (auto _ : state) {
    t += 1.0f / 60.0f;
    target->transform().localPosition = {std::sin(t) * 5.0f, 1.0f, 10.0f};
    anchors[1]->transform().localPosition = {0.0f, std::cos(t), 3.0f};
    engine::Engine::StepFrames(1, 1.0 / 60.0);
  }
  engine::Engine::Reset();
}
BENCHMARK(SmallScriptsFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
