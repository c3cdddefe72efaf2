// The scenario bundles' scenes, built from their source folders as an opened bundle provides them and
// drawn offscreen while they are played through the real gesture layer with the manual clock. The
// frames of each stage are written to <build>/scenario-stages/ to be looked at.

#include "ScenarioTestSupport.h"

#include "engine/Camera.h"
#include "engine/Input.h"
#include "engine/Scene.h"
#include "gestures/GestureTypes.h"
#include "kit/KitTypes.h"
#include "physics/PhysicsTypes.h"
#include "render/RenderSettings.h"
#include "render/RenderSystem.h"
#include "scenarios/AsteroidAnimExplosion.h"
#include "scenarios/AsteroidController.h"
#include "scenarios/HelicopterController.h"
#include "scenarios/HelicopterSpotlight.h"
#include "scenarios/PoliceController.h"
#include "visualfsm/VisualFsmTypes.h"

#include <fstream>
#include <iterator>

namespace {

class ScenarioBundlesTest : public ScenarioTest {
 protected:
  static constexpr int kW = 640, kH = 480;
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
    out_ = std::filesystem::path(CATALIVE_BINARY_DIR) / "scenario-stages";
    std::filesystem::create_directories(out_);
  }
  void TearDown() override {
    engine::SceneManager::RemoveSourceProvider(provider_);
    render::RenderSystem::Instance().Stop();
    render::RenderSettings::Reset();
    ScenarioTest::TearDown();
  }
  // Builds samples/bundles/<id>/scenes/<scene>.scene.json with its assets inside the folder.
  void Load(const std::string& id, const std::string& scene) {
    const std::string root = std::string(CATALIVE_SOURCE_DIR) + "/samples/bundles/" + id;
    std::ifstream in(root + "/scenes/" + scene + ".scene.json");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    provider_ = engine::SceneManager::AddSourceProvider([=](const std::string& name) -> std::optional<engine::SceneSource> {
      if (name != scene) return std::nullopt;
      return engine::SceneSource{"scenes/" + scene + ".scene.json", text, root};
    });
    std::string error;
    ASSERT_NE(engine::SceneManager::LoadSceneNow(scene, engine::LoadSceneMode::Single, &error), nullptr) << error;
    auto* camera = engine::SceneObject::Find("ContentCamera");
    ASSERT_NE(camera, nullptr);
    camera->tag = "MainCamera";
    auto* c = camera->GetComponent<engine::Camera>();
    c->clearFlags = engine::Camera::ClearFlags::SolidColor;
    c->backgroundColor = {0.82f, 0.8f, 0.74f, 1.0f};  // about the colour of a printed page
  }
  engine::SceneObject* Find(const std::string& name) const {
    for (auto* scene : engine::SceneManager::LoadedScenes()) {
      for (auto* root : scene->GetRootGameObjects()) {
        if (root->name() == name) return root;
        if (auto* c = root->FindChild(name)) return c;
      }
    }
    return nullptr;
  }
  void TapAt(const glm::vec3& world) { Tap(glm::vec2(engine::Camera::main()->WorldToScreenPoint(world))); }
  void Tap(glm::vec2 screen) {
    engine::Input::QueuePointer(engine::PointerPhase::Down, screen);
    Frames(1);
    engine::Input::QueuePointer(engine::PointerPhase::Up, screen);
    Frames(1);
  }
  // Draws the current frame and writes it; returns its mean brightness.
  float Shoot(const std::string& name) {
    Frames(1);
    render::ImageData frame;
    EXPECT_TRUE(render::RenderSystem::Instance().ReadFrame(frame));
    std::string error;
    EXPECT_TRUE(frame.WritePng((out_ / (name + ".png")).string(), error)) << error;
    double sum = 0;
    for (int y = 0; y < frame.height; ++y) {
      for (int x = 0; x < frame.width; ++x) {
        const uint8_t* p = frame.At(x, y);
        sum += (p[0] + p[1] + p[2]) / (3.0 * 255.0);
      }
    }
    return static_cast<float>(sum / (frame.width * frame.height));
  }
  int provider_ = 0;
  std::filesystem::path out_;
};

TEST_F(ScenarioBundlesTest, PrisonerSearchPlaysFromTheStartTapToTheLanding) {
  Load("prisoner-search", "PrisonerSearch");
  Frames(2);
  auto* game = Find("PrisonerSearch");
  auto* police = game->GetComponent<PoliceController>();
  auto* heli = game->GetComponent<HelicopterController>();
  ASSERT_TRUE(police && heli);
  const float day = Shoot("prisoner-1-day");

  TapAt(Find("StartHotspot")->transform().position());
  EXPECT_FALSE(Find("StartHotspot")->activeSelf());
  EXPECT_TRUE(Find("BreakOutPage")->activeSelf());
  Seconds(1.0f);
  const float night = Shoot("prisoner-2-breakout-night");
  EXPECT_LT(night, day);  // the station's scene darkens (the page picture itself is dimmed by the AR view)
  Seconds(5.5f);
  EXPECT_TRUE(heli->IsControllable);
  EXPECT_TRUE(Find("AmbushHint")->activeSelf());
  Shoot("prisoner-3-helicopter-up");

  // Steer: the prisoner hides at the first place; tap him.
  auto* thug = Find("Thug");
  EXPECT_NEAR(glm::length(thug->transform().position() - Find("HidePlace1")->transform().position()), 0.0f, 1e-5f);
  TapAt(thug->transform().position() + glm::vec3(0, 0.01f, 0));
  Seconds(0.5f);
  Shoot("prisoner-4-flying");
  int waited = 0;
  while (!Find("Searchlight")->GetComponent<HelicopterSpotlight>()->IsThugFound() && waited++ < 600) Frames(1);
  ASSERT_TRUE(Find("Searchlight")->GetComponent<HelicopterSpotlight>()->IsThugFound());
  Seconds(1.0f);
  Shoot("prisoner-5-in-the-light");
  Seconds(3.0f);
  EXPECT_TRUE(Find("FoundPage")->activeSelf());
  EXPECT_FALSE(police->isFirstTime);
  Shoot("prisoner-6-found");
  Seconds(8.0f);
  const glm::vec3 pad = Find("HelicopterPad")->transform().position();
  EXPECT_NEAR(glm::length(Find("Helicopter")->transform().position() - pad), 0.0f, 1e-4f);
  EXPECT_FALSE(Find("Engine")->GetComponent<engine::AudioSource>()->isPlaying());
  Shoot("prisoner-7-landed");
}

}  // namespace

namespace {

TEST_F(ScenarioBundlesTest, AsteroidDefenceIsWonByShootingEveryAsteroid) {
  Load("asteroid-defence", "AsteroidDefence");
  Frames(2);
  auto* game = Find("AsteroidDefence")->GetComponent<AsteroidController>();
  ASSERT_NE(game, nullptr);
  EXPECT_FALSE(game->isEnabled);
  Seconds(1.1f);  // the main machine's intro, then it switches the game on
  EXPECT_TRUE(game->isEnabled);
  Shoot("asteroid-1-ring");
  Tap({8.0f, 8.0f});  // into empty space first: a miss
  Seconds(1.2f + 1.05f);
  Shoot("asteroid-2-miss-shot");
  Seconds(1.5f);
  int shot = 0;
  for (const auto& child : Find("AsteroidRing")->children()) {
    auto* asteroid = child->GetComponent<AsteroidAnimExplosion>();
    TapAt(asteroid->transform().position());
    Seconds(2.25f);
    if (shot == 0) Shoot("asteroid-3-bolt");
    Seconds(0.3f);
    if (shot++ == 0) Shoot("asteroid-4-explosion");
    Seconds(1.6f);
  }
  EXPECT_EQ(game->asteroidsDestroyed, 7);
  EXPECT_FALSE(game->isEnabled);
  Shoot("asteroid-5-cleared");
  EXPECT_TRUE(log_.Contains("VisualStateMachine 'MainFSM': Ready -> Missed on FAILED"));
  EXPECT_TRUE(log_.Contains("VisualStateMachine 'MainFSM': Missed -> Hit on SUCCESS"));
}

}  // namespace
