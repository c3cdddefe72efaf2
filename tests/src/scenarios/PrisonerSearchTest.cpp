// The prisoner search played through the real gesture layer: a camera looks down on the station's
// ground, taps land on the start hotspot, the ground and the prisoner, and the searchlight's trigger
// volume finds the prisoner through the physics world.

#include "ScenarioTestSupport.h"

#include "broadcast/GlobalAppEvents.h"
#include "engine/AudioSource.h"
#include "engine/Camera.h"
#include "engine/Scene.h"
#include "engine/Input.h"
#include "gestures/GestureTypes.h"
#include "gestures/TapGesture.h"
#include "physics/PhysicsTypes.h"
#include "render/Light.h"
#include "render/RenderSettings.h"
#include "render/RenderSystem.h"
#include "scenarios/HelicopterController.h"
#include "scenarios/HelicopterSpotlight.h"
#include "scenarios/PoliceController.h"
#include "scenarios/PoliceView.h"
#include "tweening/Tweener.h"

#include <string>
#include <vector>

namespace {

// The camera hangs 20 units up and looks straight down with a 40 degree view, so about 20 × tan
// 20° = 7.3 units of ground show on each side of the centre; tapped points must stay inside that.
// The ground box is 0.1 thick and centred at -0.05, which puts its top at height 0. References
// between components go by "id", while the tests look objects up by "name".
constexpr const char* kScene = R"({"objects": [
  {"name": "Main Camera", "tag": "MainCamera", "position": [0, 20, 0], "euler": [90, 0, 0],
   "components": [{"type": "Camera", "fieldOfView": 40}]},
  {"name": "Sun", "id": "sun", "components": [{"type": "Light", "intensity": 1.2}]},
  {"name": "Ground", "id": "ground", "position": [0, -0.05, 0],
   "components": [{"type": "BoxCollider", "size": [30, 0.1, 30]}, {"type": "TapGesture"}]},
  {"name": "Station", "id": "station", "components": [{"type": "Animator", "controller": {"asset": "animations/Police.controller.json"}}]},
  {"name": "Hotspot", "id": "hotspot", "position": [5, 0.5, 5],
   "components": [{"type": "BoxCollider", "size": [1, 1, 1]}, {"type": "TapGesture"}]},
  {"name": "Lamp", "id": "lamp", "active": false},
  {"name": "Cell", "id": "cell", "position": [-5, 0, -5], "euler": [0, 90, 0]},
  {"name": "Hide1", "id": "hide1", "position": [4, 0, -3], "euler": [0, 30, 0]},
  {"name": "Hide2", "id": "hide2", "position": [-4, 0, 4]},
  {"name": "Hide3", "id": "hide3", "position": [3, 0, 4]},
  {"name": "Thug", "id": "thug", "tag": "Thug", "position": [-5, 0, -5],
   "components": [{"type": "BoxCollider", "isTrigger": true, "center": [0, 0.5, 0], "size": [0.6, 1, 0.6]},
                  {"type": "TapGesture"}]},
  {"name": "Puff", "id": "puff", "components": [{"type": "ParticleSystem", "loop": false}]},
  {"name": "Sounds", "children": [
    {"name": "Alarm", "id": "alarm", "components": [{"type": "AudioSource", "clip": {"asset": "sounds/beep.wav"}, "loop": true}]},
    {"name": "Door", "id": "door", "components": [{"type": "AudioSource", "clip": {"asset": "sounds/beep.wav"}}]},
    {"name": "Busted", "id": "busted", "components": [{"type": "AudioSource", "clip": {"asset": "sounds/beep.wav"}}]},
    {"name": "Engine", "id": "engine", "components": [{"type": "AudioSource", "clip": {"asset": "sounds/beep.wav"}, "loop": true}]}]},
  {"name": "News", "id": "news",
   "components": [{"type": "PoliceView", "BreakOut": {"object": "breakout"}, "Found": {"object": "found"}}], "children": [
    {"name": "BreakOut", "id": "breakout"}, {"name": "Found", "id": "found"}]},
  {"name": "Pad", "id": "pad", "position": [0, 0, -6]},
  {"name": "Helicopter", "id": "heli", "position": [0, 0, -6], "children": [
    {"name": "Body", "id": "body", "position": [0, 2, 0],
     "components": [{"type": "Animator", "controller": {"asset": "animations/Police.controller.json"}}]}]},
  {"name": "Hint", "id": "hint", "active": false},
  {"name": "Spot", "id": "spot", "components": [
    {"type": "Light"},
    {"type": "SphereCollider", "isTrigger": true, "radius": 2.5},
    {"type": "Rigidbody", "isKinematic": true, "useGravity": false},
    {"type": "HelicopterSpotlight", "helicopterTransform": {"object": "body"}, "spotlight": {"object": "spot", "component": "Light"}}]},
  {"name": "Police", "id": "police", "components": [{"type": "PoliceController",
    "mainLight": {"object": "sun", "component": "Light"}, "PoliceView": {"object": "news", "component": "PoliceView"},
    "StartThugSearchTappedGesture": {"object": "hotspot", "component": "TapGesture"},
    "ThugColliderTappedGesture": {"object": "thug", "component": "TapGesture"},
    "szenarioAnimators": [{"object": "station", "component": "Animator"}],
    "startSearchGameHotspot": {"object": "hotspot"}, "thugTransform": {"object": "thug"},
    "initialThugTransform": {"object": "cell"},
    "thugHidePositions": [{"object": "hide1"}, {"object": "hide2"}, {"object": "hide3"}],
    "HelicopterController": {"object": "police", "component": "HelicopterController"},
    "policeStationLights": [{"object": "lamp"}], "thugFoundParticleSystem": {"object": "puff", "component": "ParticleSystem"},
    "alarmAudioSource": {"object": "alarm", "component": "AudioSource"},
    "doorAudioSource": {"object": "door", "component": "AudioSource"},
    "thugBustedAudioSource": {"object": "busted", "component": "AudioSource"}},
   {"type": "HelicopterController", "PoliceController": {"object": "police", "component": "PoliceController"},
    "HelicoperModePlaneTappedGesture": {"object": "ground", "component": "TapGesture"},
    "helicopterTransform": {"object": "heli"}, "helicopterSpotlight": {"object": "spot", "component": "HelicopterSpotlight"},
    "flyEasyType": 21, "rotationEasyType": 21, "initialTransform": {"object": "pad"},
    "firstTimeThugAmbushHotspot": {"object": "hint"}, "helicopterAudioSource": {"object": "engine", "component": "AudioSource"},
    "takeOffTime": 2, "landingTime": 2}]}]})";

// Loads the scene above afresh for each test and gives the tests taps, lookups and a record of the
// broadcast light intensities. The flow is driven by taps and stepped time; the two controllers
// are touched directly only where a test needs to skip or force a stage.
class PrisonerSearchTest : public ScenarioTest {
 protected:
  // The order matters: component types, screen size, asset files, scene source and listener must
  // all be in place before the load, because building the scene uses them.
  void SetUp() override {
    ScenarioTest::SetUp();
    // The scene text names its components by type, so those types have to be registered before it
    // is parsed.
    physics::RegisterPhysicsTypes();
    gestures::RegisterGestureTypes();
    tweening::RegisterTweening();
    render::RegisterRenderTypes();
    render::RenderSettings::Reset();
    // A fixed square screen keeps the projection in TapAt the same on every run.
    engine::Screen::SetSize(800, 800);
    WriteWav("sounds/beep.wav");
    // Station and Body share this controller. Its one parameter is the flag the tests read back to
    // see whether the break-out reached each animator.
    std::ofstream(root_ / "animations/Police.controller.json") << R"({
      "parameters": [{"name": "IsThugBrokenOut", "type": "bool"}],
      "layers": [{"name": "Base", "states": [{"name": "Day"}]}]})";
    // Answers only to "Police" and returns nullopt for other names. The returned id is kept
    // because TearDown needs it to take the provider out again.
    provider_ = engine::SceneManager::AddSourceProvider([](const std::string& name) -> std::optional<engine::SceneSource> {
      if (name != "Police") return std::nullopt;
      return engine::SceneSource{"scenes/Police.scene.json", kScene};
    });
    // Subscribed before the load, since the daylight value is broadcast while the scene comes up
    // and the first test expects it as the only entry.
    broadcast::Broadcaster::AddListener<float>(broadcast::GlobalAppEvents::ON_CHANGE_SCENE_LIGHT_INTENSITY, this,
                                               [this](float v) { intensities_.push_back(v); });
    std::string error;
    ASSERT_NE(engine::SceneManager::LoadSceneNow("Police", engine::LoadSceneMode::Single, &error), nullptr) << error;
    // One frame lets the controllers set up their daytime state before a test looks at it.
    Frames(1);
    police_ = Find("Police")->GetComponent<PoliceController>();
    heli_ = Find("Police")->GetComponent<HelicopterController>();
  }
  // Undoes this fixture's own global changes first, then hands over to the base, the reverse of
  // SetUp.
  void TearDown() override {
    engine::SceneManager::RemoveSourceProvider(provider_);
    render::RenderSettings::Reset();
    ScenarioTest::TearDown();
  }
  // Checks each root, then what lies below it, and returns the first match, so names in the scene
  // must be unique. Inactive objects are found too, which the activeSelf checks rely on. An
  // unknown name gives null, and callers use the result without testing it.
  engine::SceneObject* Find(const std::string& name) const {
    for (auto* scene : engine::SceneManager::LoadedScenes()) {
      for (auto* root : scene->GetRootGameObjects()) {
        if (root->name() == name) return root;
        if (auto* c = root->FindChild(name)) return c;
      }
    }
    return nullptr;
  }
  // Press and release go to the same screen point on two successive frames, so a tap costs two
  // frames of game time. The tap hits whatever lies first on the camera's ray through the point,
  // so a raised object should be aimed at by its top.
  void TapAt(const glm::vec3& world) {
    const glm::vec2 screen(engine::Camera::main()->WorldToScreenPoint(world));
    engine::Input::QueuePointer(engine::PointerPhase::Down, screen);
    Frames(1);
    engine::Input::QueuePointer(engine::PointerPhase::Up, screen);
    Frames(1);
  }
  glm::vec3 HeliPosition() const { return Find("Helicopter")->transform().position(); }
  // Suits the looping sources, Alarm and Engine. One-shot sounds may have ended by the time of a
  // check, so the tests count their plays() instead.
  bool Playing(const char* source) const { return Find(source)->GetComponent<engine::AudioSource>()->isPlaying(); }
  // The hotspot is a unit cube centred at its position, so adding 0.5 aims at its top face. It
  // must be active, and a search hides it.
  void StartSearch() { TapAt(Find("Hotspot")->transform().position() + glm::vec3(0, 0.5f, 0)); }

  int provider_ = 0;
  // Both controllers sit on the "Police" object and belong to the scene; these pointers only
  // borrow them.
  PoliceController* police_ = nullptr;
  HelicopterController* heli_ = nullptr;
  // Every broadcast intensity in order of arrival; back() is the current one, 1.0 by day and 0.1
  // during a search.
  std::vector<float> intensities_;
};

TEST_F(PrisonerSearchTest, AFirstSearchFromTheStartTapToTheLanding) {
  // Day at creation.
  ASSERT_EQ(intensities_, std::vector<float>{1.0f});
  EXPECT_FALSE(Find("Lamp")->activeSelf());
  EXPECT_FALSE(Find("BreakOut")->activeSelf());
  // The prisoner cannot be tapped until a search is running.
  EXPECT_FALSE(Find("Thug")->GetComponent<gestures::TapGesture>()->enabled());

  StartSearch();
  EXPECT_TRUE(Find("BreakOut")->activeSelf());
  EXPECT_EQ(intensities_.back(), 0.1f);
  EXPECT_FLOAT_EQ(Find("Sun")->GetComponent<render::Light>()->intensity, 0.1f);
  EXPECT_NEAR(render::RenderSettings::ambientLight.r, 0.035f, 1e-5f);
  EXPECT_TRUE(Find("Lamp")->activeSelf());
  EXPECT_TRUE(Playing("Alarm"));
  EXPECT_EQ(Find("Door")->GetComponent<engine::AudioSource>()->plays().size(), 1u);
  EXPECT_TRUE(Find("Station")->GetComponent<engine::Animator>()->GetBool("IsThugBrokenOut"));
  EXPECT_TRUE(Find("Body")->GetComponent<engine::Animator>()->GetBool("IsThugBrokenOut"));
  EXPECT_FALSE(Find("Hotspot")->activeSelf());
  EXPECT_NEAR(glm::length(Find("Thug")->transform().position() - glm::vec3(4, 0, -3)), 0.0f, 1e-4f);  // first place
  EXPECT_TRUE(Find("Spot")->activeSelf());
  EXPECT_TRUE(Playing("Engine"));

  // Taps during the take-off do not move the helicopter.
  Seconds(2.0f);
  EXPECT_NEAR(Find("Engine")->GetComponent<engine::AudioSource>()->pitch, 1.0f, 1e-4f);
  // Sent about 2 s into the start, before control is handed over. At 3 units per second an
  // accepted tap would have carried the helicopter well away from the pad by the check a second
  // later.
  TapAt({3, 0, 3});
  Seconds(1.0f);
  EXPECT_NEAR(glm::length(HeliPosition() - glm::vec3(0, 0, -6)), 0.0f, 1e-4f);
  Seconds(1.5f);
  EXPECT_FALSE(Find("BreakOut")->activeSelf());  // hidden 4 s after it showed
  Seconds(1.5f);
  // The waits since the start add up to 2 + 1 + 1.5 + 1.5 = 6 s, by which time control must have
  // passed to the player.
  EXPECT_TRUE(heli_->IsControllable);
  EXPECT_TRUE(Find("Hint")->activeSelf());  // the first search shows the hint

  // A flight to the far side: the light lands on the tapped point, far from the prisoner.
  TapAt({-3, 0, 6});
  // 14.3 / 3 is about 4.8 s, so 5.5 s leaves room for the flight to finish.
  Seconds(5.5f);  // about 14.3 units at 3 per second
  const glm::vec3 spot = Find("Spot")->transform().position();
  EXPECT_NEAR(glm::length(spot - glm::vec3(-3, 0, 6)), 0.0f, 0.05f);
  // The prisoner at (4, 0, -3) is about 11.4 units from this point, far outside the light's
  // trigger radius of 2.5.
  EXPECT_FALSE(Find("Spot")->GetComponent<HelicopterSpotlight>()->IsThugFound());
  // Longer than the 3 s between finding the prisoner and the end of the search, so a false find
  // would show up here.
  Seconds(3.5f);
  EXPECT_TRUE(heli_->IsControllable);  // the search goes on

  // A tap on the prisoner: the light ends on him, and 3 s later the search ends.
  TapAt(Find("Thug")->transform().position() + glm::vec3(0, 1, 0));
  Seconds(5.5f);  // about 15.3 units
  EXPECT_TRUE(Find("Spot")->GetComponent<HelicopterSpotlight>()->IsThugFound());
  // Steering is taken away as soon as he is found, although the result page still has to wait.
  EXPECT_FALSE(heli_->IsControllable);
  EXPECT_FALSE(Find("Hint")->activeSelf());
  EXPECT_FALSE(Find("Found")->activeSelf());
  // The flight takes about 15.3 / 3 = 5.1 s and the delay 3 s, 8.1 s in all; 5.5 + 2.8 = 8.3 s is
  // just past that.
  Seconds(2.8f);
  EXPECT_TRUE(Find("Found")->activeSelf());
  EXPECT_FALSE(police_->isFirstTime);
  EXPECT_EQ(Find("Busted")->GetComponent<engine::AudioSource>()->plays().size(), 1u);
  EXPECT_EQ(intensities_.back(), 1.0f);
  EXPECT_FALSE(Find("Lamp")->activeSelf());
  EXPECT_NEAR(glm::length(Find("Thug")->transform().position() - glm::vec3(-5, 0, -5)), 0.0f, 1e-4f);
  EXPECT_FALSE(Find("Station")->GetComponent<engine::Animator>()->GetBool("IsThugBrokenOut"));
  EXPECT_FALSE(Playing("Alarm"));
  EXPECT_FALSE(Find("Spot")->activeSelf());

  // The flight back to the pad (about 5.9 units), then the landing: the pitch falls and the engine stops.
  Seconds(2.5f);
  EXPECT_NEAR(glm::length(HeliPosition() - glm::vec3(0, 0, -6)), 0.0f, 1e-3f);
  // The station's flag was already down when the search ended; the helicopter body's own flag is
  // checked once it is back at the pad.
  EXPECT_FALSE(Find("Body")->GetComponent<engine::Animator>()->GetBool("IsThugBrokenOut"));
  // Just over the landingTime of 2 s set in the scene.
  Seconds(2.1f);
  EXPECT_FALSE(Playing("Engine"));
  EXPECT_NEAR(Find("Engine")->GetComponent<engine::AudioSource>()->pitch, 0.7f, 1e-4f);
}

TEST_F(PrisonerSearchTest, AFlightOfSixUnitsTakesTwoSeconds) {
  // Calls the flight directly, with no search running, so distance and time can be checked alone:
  // 6 units at 3 per second.
  heli_->MoveHelicopter({0, 0, 0}, glm::quat(1, 0, 0, 0), "OnMoveCompleteHandler");  // from (0, 0, -6)
  Seconds(1.0f);
  // The tolerance is a little more than one frame of flight, 3 / 60 = 0.05 units.
  EXPECT_NEAR(HeliPosition().z, -3.0f, 0.06f);  // linear ease in this scene
  Seconds(1.0f);
  Frames(1);
  EXPECT_NEAR(HeliPosition().z, 0.0f, 1e-4f);
  // Counted on "Police", which carries the controller, and not on the helicopter it moves: a
  // finished flight must leave no tween behind.
  EXPECT_EQ(tweening::Tweener::Count(Find("Police")->transform().gameObject()), 0u);
}

TEST_F(PrisonerSearchTest, LaterSearchesHideThePrisonerAtRandomAndShowNoHint) {
  police_->isFirstTime = false;
  std::vector<int> places(3, 0);
  for (int round = 0; round < 12; ++round) {
    Find("Hotspot")->SetActive(true);  // the scenario's own wiring shows it again
    StartSearch();
    const glm::vec3 p = Find("Thug")->transform().position();
    const glm::vec3 hides[] = {{4, 0, -3}, {-4, 0, 4}, {3, 0, 4}};
    // The three places lie far apart, so a round adds to one tally at most; a sum of 12 then
    // proves that every round used one of them.
    for (int i = 0; i < 3; ++i) places[i] += glm::length(p - hides[i]) < 1e-3f ? 1 : 0;
    Seconds(6.1f);
    EXPECT_TRUE(heli_->IsControllable);
    EXPECT_FALSE(Find("Hint")->activeSelf());
    police_->Reset();
    auto* c = static_cast<engine::Component*>(heli_);
    // Switching the component off and on runs its disable and enable handling, so the next round
    // starts with a newly enabled controller.
    c->SetEnabled(false);
    c->SetEnabled(true);
  }
  EXPECT_EQ(places[0] + places[1] + places[2], 12);
  // Guards against the first-search rule, which picks the first place, still applying. With an
  // even choice, twelve first places in a row have a chance of 1 in 3^12, about 1 in 531,000.
  EXPECT_GT(places[1] + places[2], 0);
}

TEST_F(PrisonerSearchTest, DisablingMidSearchRestoresDaylightThePrisonerAndThePad) {
  StartSearch();
  Seconds(6.1f);
  TapAt({6, 0, 2});
  Seconds(1.0f);
  // Proves the flight is under way; otherwise the later check for the pad would pass without
  // showing anything.
  EXPECT_GT(glm::length(HeliPosition() - glm::vec3(0, 0, -6)), 0.5f);
  // This disables both controllers at once. No frame runs before the checks below, so everything
  // must be restored within this call.
  Find("Police")->SetActive(false);
  EXPECT_EQ(intensities_.back(), 1.0f);
  // The sun returns to its own intensity from the scene, 1.2, while the broadcast daylight value
  // is 1.0; the two must not be mixed up.
  EXPECT_FLOAT_EQ(Find("Sun")->GetComponent<render::Light>()->intensity, 1.2f);
  EXPECT_NEAR(glm::length(Find("Thug")->transform().position() - glm::vec3(-5, 0, -5)), 0.0f, 1e-4f);
  EXPECT_NEAR(glm::length(HeliPosition() - glm::vec3(0, 0, -6)), 0.0f, 1e-4f);
  EXPECT_FALSE(Find("Spot")->activeSelf());
  EXPECT_FALSE(Playing("Alarm"));
  // Outlasts the page, take-off and search-end delays, so a timer or tween that survived the
  // disabling would be noticed.
  Seconds(10.0f);  // nothing pending moves it again
  EXPECT_NEAR(glm::length(HeliPosition() - glm::vec3(0, 0, -6)), 0.0f, 1e-4f);
}

}  // namespace
