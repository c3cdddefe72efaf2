// Draws every generated scenario model offscreen from a three-quarter view and checks that it fills a
// fair part of the frame, is shaded (lit faces brighter than faces turned away) and shows the colour
// it is known by. The pictures are written to <build>/model-previews/ to be looked at.

#include "animation/AnimationTypes.h"
#include "engine/Application.h"
#include "engine/Camera.h"
#include "engine/EngineTypes.h"
#include "engine/Engine.h"
#include "engine/SceneManager.h"
#include "engine/SceneObject.h"
#include "engine/Time.h"
#include "gestures/GestureTypes.h"
#include "kit/KitTypes.h"
#include "physics/PhysicsTypes.h"
#include "render/GltfModel.h"
#include "render/Light.h"
#include "render/ModelRenderer.h"
#include "render/RenderSystem.h"
#include "scenarios/ScenarioTypes.h"

#include <gtest/gtest.h>

#include <glm/glm.hpp>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <optional>
#include <filesystem>
#include <string>

namespace {

struct ModelCase {
  const char* file;
  glm::vec3 colour;  // a colour the model must show somewhere (0–1)
  int minCoverPercent = 5;  // of the frame; thin parts such as rotors cover less
};

const ModelCase kModels[] = {
    {"prisoner-search/models/station.glb", {0.08f, 0.22f, 0.62f}},
    {"prisoner-search/models/helicopter.glb", {0.10f, 0.25f, 0.70f}},
    {"prisoner-search/models/rotor.glb", {0.12f, 0.12f, 0.13f}, 1},
    {"prisoner-search/models/tail-rotor.glb", {0.12f, 0.12f, 0.13f}, 1},
    {"prisoner-search/models/prisoner.glb", {1.0f, 0.45f, 0.05f}},
    {"asteroid-defence/models/satellite.glb", {0.85f, 0.65f, 0.20f}},
    {"asteroid-defence/models/asteroid-1.glb", {0.45f, 0.38f, 0.32f}},
    {"asteroid-defence/models/asteroid-2.glb", {0.45f, 0.38f, 0.32f}},
    {"asteroid-defence/models/asteroid-3.glb", {0.45f, 0.38f, 0.32f}},
    {"farm/models/tractor.glb", {0.15f, 0.55f, 0.18f}},
    {"farm/models/trailer.glb", {0.75f, 0.12f, 0.10f}},
    {"farm/models/conveyor.glb", {0.55f, 0.57f, 0.60f}},
    {"farm/models/sheaf.glb", {0.93f, 0.78f, 0.32f}},
    {"farm/models/barn.glb", {0.62f, 0.14f, 0.10f}},
    {"farm/models/field.glb", {0.35f, 0.62f, 0.25f}},
};

class ScenarioModelsTest : public ::testing::Test {
 protected:
  static constexpr int kWidth = 320, kHeight = 240;
  void SetUp() override {
    engine::Engine::Reset();
    engine::Engine::SetClock(clock_);
    engine::SceneManager::CreateScene("Test");
    engine::Screen::SetSize(kWidth, kHeight);
    render::RenderOptions o;
    o.width = kWidth;
    o.height = kHeight;
    o.fontPath = std::string(CATALIVE_SOURCE_DIR) + "/assets/fonts/DejaVuSans.ttf";
    std::string error;
    ASSERT_TRUE(render::RenderSystem::Instance().Start(o, error)) << error;
  }
  void TearDown() override {
    render::RenderSystem::Instance().Stop();
    engine::Engine::Reset();
  }
  std::shared_ptr<engine::ManualClock> clock_ = std::make_shared<engine::ManualClock>();
};

TEST_F(ScenarioModelsTest, EveryModelIsDrawnLitAndInItsColours) {
  const std::filesystem::path out = std::filesystem::path(CATALIVE_BINARY_DIR) / "model-previews";
  std::filesystem::create_directories(out);
  const glm::vec4 background{0.55f, 0.75f, 0.95f, 1.0f};
  // All previews side by side, five to a row, for one look.
  constexpr int kColumns = 5;
  const int count = static_cast<int>(std::size(kModels));
  render::ImageData sheet;
  sheet.width = kWidth * kColumns;
  sheet.height = kHeight * ((count + kColumns - 1) / kColumns);
  sheet.pixels.assign(static_cast<size_t>(sheet.width) * sheet.height * 4, 255);
  int index = 0;
  for (const auto& c : kModels) {
    SCOPED_TRACE(c.file);
    engine::SceneManager::Reset();
    engine::SceneManager::CreateScene("Test");
    const std::string path = std::string(CATALIVE_SOURCE_DIR) + "/samples/bundles/" + c.file;
    render::GltfModel model;
    std::string error;
    ASSERT_TRUE(render::GltfModel::Load(path, model, error)) << error;
    const glm::vec3 centre = (model.boundsMin + model.boundsMax) * 0.5f;
    const float radius = glm::length(model.boundsMax - model.boundsMin) * 0.5f;

    auto* cam = engine::SceneObject::Create("Camera");
    auto* camera = cam->AddComponent<engine::Camera>();
    camera->fieldOfView = 40.0f;
    camera->clearFlags = engine::Camera::ClearFlags::SolidColor;
    camera->backgroundColor = background;
    // From the front left, above: the engine's forward is +Z, so the front is seen from +Z.
    const glm::vec3 eye = centre + glm::normalize(glm::vec3(-0.8f, 0.7f, 1.2f)) * radius * 3.0f;
    cam->transform().localPosition = eye;
    cam->transform().LookAt(centre);
    auto* sun = engine::SceneObject::Create("Sun");
    sun->AddComponent<render::Light>()->intensity = 1.0f;
    sun->transform().SetLocalEulerAngles({50.0f, 150.0f, 0.0f});
    engine::SceneObject::Create("Model")->AddComponent<render::ModelRenderer>()->model = path;

    engine::Engine::StepFrames(1, 1.0 / 30);
    render::ImageData frame;
    ASSERT_TRUE(render::RenderSystem::Instance().ReadFrame(frame));
    const std::string name = std::filesystem::path(c.file).stem().string();
    ASSERT_TRUE(frame.WritePng((out / (name + ".png")).string(), error)) << error;
    ASSERT_EQ(frame.channels, 4);
    const int ox = (index % kColumns) * kWidth, oy = (index / kColumns) * kHeight;
    ++index;
    for (int y = 0; y < kHeight; ++y) {
      std::copy_n(frame.At(0, y), kWidth * 4,
                  sheet.pixels.begin() + (static_cast<size_t>(oy + y) * sheet.width + ox) * 4);
    }

    int covered = 0, matching = 0;
    float darkest = 1.0f, brightest = 0.0f;
    for (int y = 0; y < frame.height; ++y) {
      for (int x = 0; x < frame.width; ++x) {
        const uint8_t* p = frame.At(x, y);
        const glm::vec3 px(p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f);
        if (glm::length(px - glm::vec3(background)) < 0.03f) continue;
        ++covered;
        const float lum = (px.r + px.g + px.b) / 3.0f;
        darkest = std::min(darkest, lum);
        brightest = std::max(brightest, lum);
        // The same hue at any brightness the lighting gives it.
        const float scale = glm::dot(px, c.colour) / std::max(glm::dot(c.colour, c.colour), 1e-4f);
        if (scale > 0.2f && glm::length(px - c.colour * scale) < 0.06f) ++matching;
      }
    }
    const int total = kWidth * kHeight;
    EXPECT_GT(covered, total * c.minCoverPercent / 100) << "the model is too small or missing";
    EXPECT_LT(covered, total * 9 / 10);
    EXPECT_GT(brightest - darkest, 0.15f) << "no shading";
    EXPECT_GT(matching, covered / 50) << "its colour is missing";
  }
  std::string error;
  EXPECT_TRUE(sheet.WritePng((out / "sheet.png").string(), error)) << error;
}

}  // namespace

namespace {

// The farm bundle's scene, built from its source folder as the bundle would open it, drawn from its
// authoring camera: the generated models resolve inside the bundle and show their colours.
TEST_F(ScenarioModelsTest, TheFarmSceneShowsItsModels) {
  engine::SceneManager::Reset();
  const std::string root = std::string(CATALIVE_SOURCE_DIR) + "/samples/bundles/farm";
  std::string text;
  {
    std::ifstream in(root + "/scenes/Farm.scene.json");
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  const int provider = engine::SceneManager::AddSourceProvider([&](const std::string& name) -> std::optional<engine::SceneSource> {
    if (name != "Farm") return std::nullopt;
    return engine::SceneSource{"scenes/Farm.scene.json", text, root};
  });
  render::RegisterRenderTypes();
  engine::RegisterEngineTypes();
  // The scene's wiring: clip players, colliders, gestures, kit events and actions, the farm's scripts.
  engine::RegisterAnimationTypes();
  physics::RegisterPhysicsTypes();
  gestures::RegisterGestureTypes();
  RegisterKitTypes();
  RegisterScenarioTypes();
  std::string error;
  ASSERT_NE(engine::SceneManager::LoadSceneNow("Farm", engine::LoadSceneMode::Single, &error), nullptr) << error;
  engine::SceneManager::RemoveSourceProvider(provider);
  auto* camera = engine::SceneObject::Find("ContentCamera")->GetComponent<engine::Camera>();
  camera->clearFlags = engine::Camera::ClearFlags::SolidColor;
  camera->backgroundColor = {0.55f, 0.75f, 0.95f, 1.0f};
  camera->transform().localPosition = {0.0f, 0.154f, 0.182f};  // the viewer's side, at the page's bottom edge
  camera->transform().LookAt({0.0f, 0.0f, 0.0f});
  engine::Engine::StepFrames(1, 1.0 / 30);
  render::ImageData frame;
  ASSERT_TRUE(render::RenderSystem::Instance().ReadFrame(frame));
  const std::filesystem::path out = std::filesystem::path(CATALIVE_BINARY_DIR) / "model-previews";
  std::filesystem::create_directories(out);
  ASSERT_TRUE(frame.WritePng((out / "farm-scene.png").string(), error)) << error;
  // Field green, tractor green and trailer red all show.
  auto count = [&](glm::vec3 colour) {
    int n = 0;
    for (int y = 0; y < frame.height; ++y) {
      for (int x = 0; x < frame.width; ++x) {
        const uint8_t* p = frame.At(x, y);
        const glm::vec3 px(p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f);
        const float scale = glm::dot(px, colour) / glm::dot(colour, colour);
        n += scale > 0.2f && glm::length(px - colour * scale) < 0.06f ? 1 : 0;
      }
    }
    return n;
  };
  EXPECT_GT(count({0.35f, 0.62f, 0.25f}), kWidth * kHeight / 10);
  EXPECT_GT(count({0.15f, 0.55f, 0.18f}), 50);
  EXPECT_GT(count({0.75f, 0.12f, 0.10f}), 50);
}

}  // namespace
