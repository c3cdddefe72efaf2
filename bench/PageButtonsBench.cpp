// The page buttons' costs: building a big data set's pages from the real templates, one frame with many
// tracked pages whose buttons face the camera and animate, and hit testing a press against many buttons.
#include "animation/AnimationTypes.h"
#include "app/Messages.h"
#include "ar/ArTypes.h"
#include "ar/ButtonGroupView.h"
#include "ar/TargetSetBuilder.h"
#include "data/DataSetParser.h"
#include "engine/Application.h"
#include "engine/Camera.h"
#include "engine/Engine.h"
#include "engine/EngineTypes.h"
#include "engine/Log.h"
#include "engine/Scene.h"
#include "engine/SceneManager.h"
#include "engine/SceneObject.h"
#include "imagetarget/ArEngine.h"
#include "imagetarget/ImageTargetBehaviour.h"
#include "imagetarget/ImageTrackerBehaviour.h"
#include "msgbus/MessageBus.h"
#include "ui/EventSystem.h"
#include "ui/UiTypes.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

namespace {

std::string DataSet(int pages, int actions) {
  std::string text = R"({"Images": [)";
  for (int p = 0; p < pages; ++p) {
    if (p) text += ",";
    text += R"({"Image": "p)" + std::to_string(p) + R"(.jpg", "Name": "Page)" + std::to_string(p) +
            R"(", "Size": [0.21, 0.297], "Action": [)";
    for (int a = 0; a < actions; ++a) {
      if (a) text += ",";
      // The kinds take turns: action 0 is a video, 1 an app, 2 a model, 3 a video again.
      const char* kind = a % 3 == 0 ? "ImageTargetVideoActionData" : a % 3 == 1 ? "ImageTargetAppActionData" : "ImageTargetModelActionData";
      // The buttons spread evenly from 0.15 to 0.85 across the page: three actions land at 0.15,
      // 0.5 and 0.85. The max avoids dividing by zero for a single action, which sits at 0.15.
      // Page and action number together keep the ids distinct, as in A2_1.
      text += std::string(R"({"$type": ")") + kind + R"(, X", "Id": "A)" + std::to_string(p) + "_" + std::to_string(a) +
              R"(", "RelPosition": [)" + std::to_string(0.15 + 0.7 * a / std::max(1, actions - 1)) + R"(, 0.5]})";
    }
    text += "]}";
  }
  return text + "]}";
}

// Brings every benchmark to the same start. The resets come first, and the component types are
// registered before the scene is loaded. With the manual clock, time advances by the steps given
// to StepFrames, not by real time.
void SetUpScene() {
  engine::Log::SetTerminalEnabled(false);
  engine::Engine::Reset();
  msgbus::MessageBus::Reset();
  engine::Application::SetStreamingAssetsPath(std::filesystem::absolute(CATALIVE_SOURCE_DIR "/assets").string());
  engine::Engine::SetClock(std::make_shared<engine::ManualClock>());
  engine::Screen::SetSize(1280, 720);
  engine::RegisterEngineTypes();
  engine::RegisterUiTypes();
  engine::RegisterAnimationTypes();
  RegisterArTypes();
  imagetarget::RegisterImageTargetTypes();
  std::string error;
  // Without the scene there is nothing to measure, so the program stops here.
  if (!engine::SceneManager::LoadSceneNow("AR", engine::LoadSceneMode::Single, &error)) std::abort();
  engine::Engine::StepFrames(1, 1.0 / 60.0);
}

void BuildTargetSet(benchmark::State& state) {
  SetUpScene();
  // The text is generated and parsed once, outside the timed loop; every round posts the same
  // parsed set.
  const auto parsed = DataSetParser::Parse(DataSet(static_cast<int>(state.range(0)), 3));
  const std::shared_ptr<const ARImageTargets> targets = parsed.value;
  for (auto _ : state) {
    msgbus::MessageBus::Post(StartImageTargetsConstructionMessage(targets, StorageType::Packaged, "DE"));
    state.PauseTiming();
    // Clear the pages away before the next round.
    for (engine::Scene* scene : engine::SceneManager::LoadedScenes()) {
      for (engine::SceneObject* root : scene->GetRootGameObjects()) {
        // The pages are destroyed at once, so the next round starts without them.
        if (root->GetComponent<imagetarget::ImageTargetBehaviour>()) engine::SceneObject::DestroyImmediate(root);
      }
    }
    state.ResumeTiming();
  }
  engine::Engine::Reset();
}
BENCHMARK(BuildTargetSet)->Arg(1000)->Unit(benchmark::kMillisecond);

// Pages laid out in a grid in front of the camera, found, with their buttons shown.
void TrackedPages(int pages, int buttons) {
  const auto parsed = DataSetParser::Parse(DataSet(pages, buttons));
  msgbus::MessageBus::Post(StartImageTargetsConstructionMessage(parsed.value, StorageType::Packaged, "DE"));
  engine::Engine::StepFrames(1, 1.0 / 60.0);
  engine::Camera* camera = engine::Camera::main();
  int i = 0;
  for (engine::Scene* scene : engine::SceneManager::LoadedScenes()) {
    for (engine::SceneObject* root : scene->GetRootGameObjects()) {
      auto* target = root->GetComponent<imagetarget::ImageTargetBehaviour>();
      if (!target) continue;
      // Five columns, filled row by row: page 7 is in column 2, row 1, which gives x = 0 and y =
      // -0.5, or 0 and -0.15 after the spacing. Twenty pages make four rows centred on the
      // camera's height.
      const float x = static_cast<float>(i % 5) - 2.0f, y = static_cast<float>(i / 5) - 1.5f;
      // The offset is along world axes and does not turn with the camera.
      root->transform().SetPosition(camera->transform().position() + glm::vec3(x * 0.25f, y * 0.3f, 1.5f));
      // Turns the page's local up axis to -z, back towards the camera's position.
      root->transform().SetRotation(glm::angleAxis(glm::radians(-90.0f), glm::vec3(1, 0, 0)));
      root->transform().localScale = glm::vec3(0.21f);
      // Reports the page as found by hand, in place of a recognition in a camera picture.
      target->NotifyFound();
      ++i;
    }
  }
  engine::Engine::StepFrames(60, 1.0 / 60.0);  // the buttons pop up
}

void FrameWithTrackedPages(benchmark::State& state) {
  SetUpScene();
  // Twenty pages with five actions each, set up before timing starts; each iteration then moves
  // the manual clock on by 1/60 s.
  TrackedPages(20, 5);
  for (auto _ : state) engine::Engine::StepFrames(1, 1.0 / 60.0);
  engine::Engine::Reset();
}
BENCHMARK(FrameWithTrackedPages)->Unit(benchmark::kMicrosecond);

void HitTestPress(benchmark::State& state) {
  SetUpScene();
  TrackedPages(20, 5);
  // The middle of the 1280x720 screen that SetUpScene sets; it must change along with that size.
  const glm::vec2 centre(640, 360);
  size_t hits = 0;
  // The hits are summed and handed to DoNotOptimize, so the compiler can't drop the calls as
  // unused.
  for (auto _ : state) hits += engine::EventSystem::RaycastAll(centre).size();
  benchmark::DoNotOptimize(hits);
  engine::Engine::Reset();
}
BENCHMARK(HitTestPress)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
