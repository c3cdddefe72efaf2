#pragma once
// A scenario test host that also draws: every facility a sample scene uses registered, an offscreen
// renderer at 640×480, a folder under the build for the frames, and a sample bundle's scene built from
// its source folder as an opened bundle provides it, seen by the scene's own camera.

#include "ScenarioTestSupport.h"

#include "engine/Camera.h"
#include "engine/Scene.h"
#include "gestures/GestureTypes.h"
#include "kit/KitTypes.h"
#include "physics/PhysicsTypes.h"
#include "render/RenderSettings.h"
#include "render/RenderSystem.h"
#include "visualfsm/VisualFsmTypes.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <utility>

class DrawnScenarioTest : public ScenarioTest {
 protected:
  static constexpr int kW = 640, kH = 480;
  // Frames go to <build>/<shotFolder>/.
  explicit DrawnScenarioTest(std::string shotFolder) : shotFolder_(std::move(shotFolder)) {}

  void SetUp() override {
    ScenarioTest::SetUp();
    physics::RegisterPhysicsTypes();
    gestures::RegisterGestureTypes();
    render::RegisterRenderTypes();
    RegisterKitTypes();
    visualfsm::RegisterVisualFsmTypes();
    render::RenderSettings::Reset();
    engine::Screen::SetSize(kW, kH);
    render::RenderOptions o;
    o.width = kW;
    o.height = kH;
    o.fontPath = std::string(CATALIVE_SOURCE_DIR) + "/assets/fonts/DejaVuSans.ttf";
    std::string error;
    ASSERT_TRUE(render::RenderSystem::Instance().Start(o, error)) << error;
    out_ = std::filesystem::path(CATALIVE_BINARY_DIR) / shotFolder_;
    std::filesystem::create_directories(out_);
  }
  void TearDown() override {
    engine::SceneManager::RemoveSourceProvider(provider_);
    render::RenderSystem::Instance().Stop();
    render::RenderSettings::Reset();
    ScenarioTest::TearDown();
  }

  static std::string Read(const std::string& path) {
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  // Builds samples/bundles/<id>/scenes/<scene>.scene.json with its assets inside the folder and makes its
  // "ContentCamera" the main camera, clearing to a solid colour; returns that camera.
  engine::Camera* LoadSource(const std::string& id, const std::string& scene) {
    const std::string root = std::string(CATALIVE_SOURCE_DIR) + "/samples/bundles/" + id;
    const std::string text = Read(root + "/scenes/" + scene + ".scene.json");
    provider_ = engine::SceneManager::AddSourceProvider([=](const std::string& name) -> std::optional<engine::SceneSource> {
      if (name != scene) return std::nullopt;
      return engine::SceneSource{"scenes/" + scene + ".scene.json", text, root};
    });
    std::string error;
    if (!engine::SceneManager::LoadSceneNow(scene, engine::LoadSceneMode::Single, &error)) {
      ADD_FAILURE() << error;
      return nullptr;
    }
    return MainContentCamera();
  }
  // The loaded scene's "ContentCamera" made the main camera, clearing to a solid colour.
  static engine::Camera* MainContentCamera() {
    auto* camera = engine::SceneObject::Find("ContentCamera");
    if (!camera) {
      ADD_FAILURE() << "the scene has no ContentCamera";
      return nullptr;
    }
    camera->tag = "MainCamera";
    auto* c = camera->GetComponent<engine::Camera>();
    c->clearFlags = engine::Camera::ClearFlags::SolidColor;
    return c;
  }
  // Any loaded object by name, at the root or below.
  engine::SceneObject* Find(const std::string& name) const {
    for (auto* scene : engine::SceneManager::LoadedScenes()) {
      for (auto* root : scene->GetRootGameObjects()) {
        if (root->name() == name) return root;
        if (auto* c = root->FindChild(name)) return c;
      }
    }
    return nullptr;
  }

  std::filesystem::path out_;

 private:
  std::string shotFolder_;
  int provider_ = 0;
};
