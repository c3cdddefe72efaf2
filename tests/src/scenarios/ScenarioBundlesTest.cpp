// The scenario bundles' scenes, built from their source folders as an opened bundle provides them and
// drawn offscreen while they are played through the real gesture layer with the manual clock. The
// frames of each stage are written to <build>/scenario-stages/ to be looked at.

#include "DrawnScenarioTest.h"

#include "bundles/AssetBundle.h"
#include "bundles/BundleWriter.h"
#include "engine/Camera.h"
#include "engine/Input.h"
#include "engine/Scene.h"
#include "gestures/GestureTypes.h"
#include "kit/KitTypes.h"
#include "physics/BoxCollider.h"
#include "physics/PhysicsTypes.h"
#include "physics/Rigidbody.h"
#include "render/RenderSettings.h"
#include "render/RenderSystem.h"
#include "scenarios/AsteroidAnimExplosion.h"
#include "scenarios/AsteroidController.h"
#include "scenarios/ConveyorController.h"
#include "scenarios/FarmEvents.h"
#include "scenarios/HelicopterController.h"
#include "scenarios/HelicopterSpotlight.h"
#include "scenarios/PoliceController.h"
#include "scenarios/TractorController.h"
#include "scenarios/WheatController.h"
#include "visualfsm/VisualFsmTypes.h"

#include <unistd.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>

namespace {

class ScenarioBundlesTest : public DrawnScenarioTest {
 protected:
  ScenarioBundlesTest() : DrawnScenarioTest("scenario-stages") {}
  void TearDown() override {
    if (bundle_) bundle_->Unload();
    bundle_.reset();
    if (!packDir_.empty()) std::filesystem::remove_all(packDir_);
    DrawnScenarioTest::TearDown();
  }
  // Builds samples/bundles/<id>/scenes/<scene>.scene.json with its assets inside the folder.
  void Load(const std::string& id, const std::string& scene) {
    auto* camera = LoadSource(id, scene);
    ASSERT_NE(camera, nullptr);
    camera->backgroundColor = kPageColour;
  }
  // Packs samples/bundles/<id> as the build does, opens the archive as the app does and builds its scene.
  void LoadPacked(const std::string& id, const std::string& scene) {
    packDir_ = std::filesystem::temp_directory_path() / ("catalive-scen-pack-" + std::to_string(::getpid()));
    std::filesystem::remove_all(packDir_);
    std::filesystem::create_directories(packDir_);
    engine::AssetBundle::SetUnpackRoot((packDir_ / "unpacked").string());
    const std::string archive = (packDir_ / (id + ".pak3d")).string();
    std::string error;
    ASSERT_TRUE(engine::BundleWriter::Pack(std::string(CATALIVE_SOURCE_DIR) + "/samples/bundles/" + id, archive, error)) << error;
    bundle_ = engine::AssetBundle::LoadFromFile(archive, error);
    ASSERT_TRUE(bundle_) << error;
    ASSERT_TRUE(bundle_->HasScene(scene));
    ASSERT_NE(engine::SceneManager::LoadSceneNow(scene, engine::LoadSceneMode::Single, &error), nullptr) << error;
    auto* camera = MainContentCamera();
    ASSERT_NE(camera, nullptr);
    camera->backgroundColor = kPageColour;
  }
  void TapAt(const glm::vec3& world) { Tap(glm::vec2(engine::Camera::main()->WorldToScreenPoint(world))); }
  void Tap(glm::vec2 screen) {
    engine::Input::QueuePointer(engine::PointerPhase::Down, screen);
    Frames(1);
    engine::Input::QueuePointer(engine::PointerPhase::Up, screen);
    Frames(1);
  }
  // Draws the current frame and writes it; returns the mean brightness of what the scene drew (the
  // pixels other than the clear colour, which would swamp a small scene).
  float Shoot(const std::string& name) {
    Frames(1);
    render::ImageData frame;
    EXPECT_TRUE(render::RenderSystem::Instance().ReadFrame(frame));
    std::string error;
    EXPECT_TRUE(frame.WritePng((out_ / (name + ".png")).string(), error)) << error;
    const int clear[3] = {209, 204, 189};  // the page colour set in Load
    double sum = 0;
    int drawn = 0;
    for (int y = 0; y < frame.height; ++y) {
      for (int x = 0; x < frame.width; ++x) {
        const uint8_t* p = frame.At(x, y);
        if (std::abs(p[0] - clear[0]) <= 3 && std::abs(p[1] - clear[1]) <= 3 && std::abs(p[2] - clear[2]) <= 3) continue;
        sum += (p[0] + p[1] + p[2]) / (3.0 * 255.0);
        ++drawn;
      }
    }
    return drawn ? static_cast<float>(sum / drawn) : 0.0f;
  }
  static constexpr glm::vec4 kPageColour{0.82f, 0.8f, 0.74f, 1.0f};  // about the colour of a printed page
  std::filesystem::path packDir_;
  std::shared_ptr<engine::AssetBundle> bundle_;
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

  // The meteor beyond the ring bursts into its physics pieces on the key "0".
  auto* meteor = Find("Meteor");
  ASSERT_TRUE(meteor && meteor->activeSelf());
  const glm::vec3 piece = Find("Piece1")->transform().position();
  engine::Input::PressKey(engine::KeyCode::Alpha0);
  Seconds(0.4f);
  EXPECT_FALSE(Find("Piece1")->GetComponent<physics::Rigidbody>()->isKinematic);
  EXPECT_GT(glm::length(Find("Piece1")->transform().position() - piece), 0.002f);
  Shoot("asteroid-6-meteor-burst");
  Seconds(3.0f);
  EXPECT_FALSE(meteor->activeSelf());
  EXPECT_TRUE(log_.Contains("VisualStateMachine 'MainFSM': Ready -> Missed on FAILED"));
  EXPECT_TRUE(log_.Contains("VisualStateMachine 'MainFSM': Missed -> Hit on SUCCESS"));
}

}  // namespace

namespace {

// Holds the touch down on `centre` + radius at `from` degrees and turns it clockwise on screen (y up)
// by `turn` degrees, `step` degrees a frame, then lifts it.
void TurnClockwise(glm::vec2 centre, float radius, float from, float turn, float step,
                   const std::function<void()>& everyFrame) {
  auto at = [&](float deg) { return centre + radius * glm::vec2(std::cos(glm::radians(deg)), std::sin(glm::radians(deg))); };
  engine::Input::QueuePointer(engine::PointerPhase::Down, at(from));
  engine::Engine::StepFrames(1, 1.0 / 60.0);
  const int steps = static_cast<int>(turn / step);
  for (int i = 1; i <= steps; ++i) {
    engine::Input::QueuePointer(engine::PointerPhase::Move, at(from - step * static_cast<float>(i)));
    engine::Engine::StepFrames(1, 1.0 / 60.0);
    everyFrame();
  }
  engine::Input::QueuePointer(engine::PointerPhase::Up, at(from - step * static_cast<float>(steps)));
  engine::Engine::StepFrames(1, 1.0 / 60.0);
}

TEST_F(ScenarioBundlesTest, FarmHarvestPlaysFromTheFirstTapToTheTractorLeavingLoaded) {
  std::vector<std::string> heard;
  for (const char* n : {farm::kStartedConnecting, farm::kFinishedConnecting, farm::kStartedParking, farm::kFinishedParking,
                        farm::kStartedDriveAway, farm::kFinishedDriveAway, farm::kScenarioFinished}) {
    broadcast::Broadcaster::AddListener(n, this, [&heard, n] { heard.push_back(n); });
  }
  LoadPacked("farm", "Farm");
  Frames(2);
  auto* tractor = Find("FarmHarvest")->GetComponent<TractorController>();
  auto* conveyor = Find("Belt")->GetComponent<ConveyorController>();
  ASSERT_TRUE(tractor && conveyor);
  auto shown = [&] {
    std::string s;
    for (const char* h : {"HotspotConnecting", "HotspotParking", "HotspotDriveAway", "HotspotConveyor"}) {
      s += Find(h)->activeSelf() ? '1' : '0';
    }
    return s;
  };
  EXPECT_EQ(shown(), "1000");
  Shoot("farm-1-start");

  // A tap on the parking trigger does nothing yet: its collider is off.
  TapAt(Find("TriggerParking")->transform().position());
  Seconds(0.5f);
  EXPECT_TRUE(heard.empty());

  // Coupling: the tractor backs onto the trailer; engine start, engine loop and docking sounds.
  TapAt(Find("TriggerConnecting")->transform().position());
  Seconds(1.5f);
  EXPECT_EQ(shown(), "0000");
  EXPECT_FALSE(Find("MotorStart")->GetComponent<engine::AudioSource>()->plays().empty());
  EXPECT_TRUE(Find("Dust")->GetComponent<engine::ParticleSystem>()->isPlaying());
  Shoot("farm-2-coupling");
  Seconds(1.6f);
  EXPECT_EQ(tractor->stage(), TractorController::Stage::Parking);
  EXPECT_EQ(shown(), "0100");
  EXPECT_TRUE(Find("Tractor")->GetComponent<engine::AudioSource>()->isPlaying());  // the engine loop
  EXPECT_FALSE(Find("Docking")->GetComponent<engine::AudioSource>()->plays().empty());

  // Parking beside the conveyor: afterwards the conveyor and the drive-away hotspots at once.
  TapAt(Find("TriggerParking")->transform().position());
  Seconds(3.7f);
  EXPECT_EQ(tractor->stage(), TractorController::Stage::Loading);
  EXPECT_EQ(shown(), "0011");
  Shoot("farm-3-parked");

  // The conveyor's hotspot brings out the crank; turning it clockwise carries sheaves up the belt.
  TapAt(Find("TriggerConveyor")->transform().position());
  ASSERT_TRUE(Find("Crank")->activeSelf());
  EXPECT_EQ(shown(), "0010");
  auto* crank = Find("Crank");
  const glm::vec2 pivot(engine::Camera::main()->WorldToScreenPoint(crank->transform().position()));
  const glm::vec2 rim(engine::Camera::main()->WorldToScreenPoint(crank->transform().TransformPoint({0.6f, 0, 0})));
  const float radius = glm::length(rim - pivot);
  ASSERT_GT(radius, 12.0f);
  bool shotRiding = false;
  TurnClockwise(pivot, radius, 90.0f, 1020.0f, 3.0f, [&] {
    if (!shotRiding && conveyor->wheatsMade() == 1 && conveyor->currentSamplePosition > 1.6f) {
      shotRiding = true;
      Shoot("farm-4-belt");
    }
  });
  EXPECT_TRUE(shotRiding);
  Seconds(2.0f);
  ASSERT_GE(conveyor->wheatsMade(), 3);
  int onTrailer = 0;
  for (const auto& w : conveyor->wheats) {
    if (auto* sheaf = w.Get(); sheaf && sheaf->parent() == Find("Trailer")) ++onTrailer;
  }
  EXPECT_EQ(onTrailer, 3);  // every sheaf thrown off the top landed on the trailer bed; a fourth still rides
  Shoot("farm-5-loaded");

  // Drive-away: the crank goes, the tractor pulls the loaded trailer off the page.
  TapAt(Find("TriggerDriveAway")->transform().position());
  Seconds(2.0f);
  EXPECT_FALSE(Find("Crank")->activeSelf());
  EXPECT_EQ(tractor->stage(), TractorController::Stage::DriveAway);
  for (const auto& w : conveyor->wheats) {
    if (auto* sheaf = w.Get(); sheaf && sheaf->parent() == Find("Trailer")) {  // carried along, still on the bed
      const glm::vec3 local = Find("Trailer")->transform().InverseTransformPoint(sheaf->transform().position());
      EXPECT_NEAR(local.x, 0.0f, 0.45f);
      EXPECT_NEAR(local.z, 0.0f, 0.8f);
      EXPECT_GT(local.y, 0.35f);  // the bed's top is at 0.54, the ground at 0
    }
  }
  Shoot("farm-6-driving");
  Seconds(2.2f);
  EXPECT_FALSE(Find("Tractor")->activeSelf());
  EXPECT_FALSE(Find("Trailer")->activeSelf());
  EXPECT_FALSE(Find("Tractor")->GetComponent<engine::AudioSource>()->isPlaying());
  EXPECT_NE(tractor->stage(), TractorController::Stage::Finished);
  Seconds(4.0f);
  EXPECT_EQ(tractor->stage(), TractorController::Stage::Finished);
  EXPECT_TRUE(Find("Finale")->GetComponent<engine::ParticleSystem>()->isPlaying());
  Shoot("farm-7-gone");
  const std::vector<std::string> expected{
      farm::kStartedConnecting, farm::kFinishedConnecting, farm::kStartedParking, farm::kFinishedParking,
      farm::kStartedDriveAway,  farm::kFinishedDriveAway,  farm::kScenarioFinished};
  EXPECT_EQ(heard, expected);
  for (const auto& line : log_.Lines()) {  // the scene's wiring is complete: nothing to warn about
    EXPECT_LT(line.level, engine::LogLevel::Warning) << line.text;
  }
}

}  // namespace

namespace {

// Placed as the app places a scenario (under the page's container, which is turned half round so the
// content's +z faces the page's bottom edge), the farm fits the building page (0.21 x 0.1452 m) and lies
// side-on to the viewer there: the conveyor in front runs away from the viewer towards the trailer.
TEST_F(ScenarioBundlesTest, FarmFitsTheBuildingPageAndFacesItsBottomEdge) {
  LoadPacked("farm", "Farm");
  auto* page = engine::SceneObject::Create("Page");  // x to the right, z to the top edge, y up
  auto* holder = engine::SceneObject::Create("ScenarioContainer", page);
  holder->transform().SetLocalEulerAngles({0.0f, 180.0f, 0.0f});
  auto* content = Find("ContentContainer");
  ASSERT_NE(content, nullptr);
  content->transform().SetParent(&holder->transform(), true);
  content->transform().localPosition = glm::vec3(0.0f);
  content->transform().localRotation = glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
  Frames(1);
  const float halfWidth = 0.21f / 2, halfHeight = 0.1452f / 2;
  auto onPage = [&](const glm::vec3& world) { return page->transform().InverseTransformPoint(world); };

  // The field's corners, and where the models stand, are on the page.
  auto* ground = Find("Ground");
  auto* box = ground->GetComponent<physics::BoxCollider>();
  for (float sx : {-0.5f, 0.5f}) {
    for (float sz : {-0.5f, 0.5f}) {
      const glm::vec3 p = onPage(ground->transform().TransformPoint(box->center + box->size * glm::vec3(sx, 0.0f, sz)));
      EXPECT_LE(std::abs(p.x), halfWidth) << sx << "," << sz;
      EXPECT_LE(std::abs(p.z), halfHeight) << sx << "," << sz;
    }
  }
  for (const char* name : {"Tractor", "Trailer", "Barn", "Conveyor", "Crank", "HayPile"}) {
    const glm::vec3 p = onPage(Find(name)->transform().position());
    EXPECT_LT(std::abs(p.x), halfWidth * 0.95f) << name;
    EXPECT_LT(std::abs(p.z), halfHeight * 0.95f) << name;
  }
  // Side-on: tractor and trailer stand in a row across the page, the conveyor in front of them.
  const glm::vec3 tractor = onPage(Find("Tractor")->transform().position());
  const glm::vec3 trailer = onPage(Find("Trailer")->transform().position());
  EXPECT_GT(std::abs(tractor.x - trailer.x), 4.0f * std::abs(tractor.z - trailer.z));
  EXPECT_LT(trailer.x, tractor.x);  // trailer on the viewer's left
  const glm::vec3 crank = onPage(Find("Crank")->transform().position());
  EXPECT_LT(crank.z, trailer.z);  // the crank nearer the viewer than the trailer
  // The belt rises away from the viewer: the conveyor's forward points to the page's top edge.
  const glm::vec3 along =
      glm::inverse(page->transform().rotation()) * Find("Conveyor")->transform().rotation() * glm::vec3(0, 0, 1);
  EXPECT_GT(along.z, 0.99f);
  engine::SceneObject::Destroy(page);
  Frames(1);
}

}  // namespace
