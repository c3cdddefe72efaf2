// How the sample scenes look when drawn offscreen from their authoring cameras: the kit's stage is lit
// and small enough for its page, the asteroid defence's bolt is hidden until it is fired, and the
// prisoner search's searchlight shows on the dimmed page at night. Frames go to <build>/scenario-looks/.

#include "DrawnScenarioTest.h"

#include "engine/Camera.h"
#include "engine/Input.h"
#include "render/Light.h"
#include "render/RenderSystem.h"
#include "scenarios/AsteroidAnimExplosion.h"
#include "scenarios/AsteroidController.h"
#include "scenarios/HelicopterSpotlight.h"
#include "scenarios/PoliceController.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

constexpr glm::vec3 kPage{0.82f, 0.8f, 0.74f};  // about the colour of a printed page

class ScenarioLooksTest : public DrawnScenarioTest {
 protected:
  ScenarioLooksTest() : DrawnScenarioTest("scenario-looks") {}
  // Builds the sample scene, seen by its own camera over a plain page colour.
  void Load(const std::string& id, const std::string& scene) {
    camera_ = LoadSource(id, scene);
    ASSERT_NE(camera_, nullptr);
    SetPage(1.0f);
  }
  // The page as the AR view shows it, dimmed by `tint` the way the camera picture is at night.
  void SetPage(float tint) { camera_->backgroundColor = glm::vec4(kPage * tint, 1.0f); }
  render::ImageData Draw(const std::string& name) {
    Frames(1);
    render::ImageData frame;
    EXPECT_TRUE(render::RenderSystem::Instance().ReadFrame(frame));
    std::string error;
    EXPECT_TRUE(frame.WritePng((out_ / (name + ".png")).string(), error)) << error;
    return frame;
  }
  static glm::vec3 At(const render::ImageData& f, int x, int y) {
    const uint8_t* p = f.At(std::clamp(x, 0, f.width - 1), std::clamp(y, 0, f.height - 1));
    return glm::vec3(p[0], p[1], p[2]) / 255.0f;
  }
  // Screen point of a world point, in image rows (top down).
  glm::ivec2 ImagePoint(const glm::vec3& world) const {
    const glm::vec3 s = camera_->WorldToScreenPoint(world);
    return {static_cast<int>(s.x), kH - 1 - static_cast<int>(s.y)};
  }
  // Mean colour of the (2r+1)² pixels around p.
  static glm::vec3 Around(const render::ImageData& f, glm::ivec2 p, int r) {
    glm::vec3 sum(0.0f);
    for (int dy = -r; dy <= r; ++dy)
      for (int dx = -r; dx <= r; ++dx) sum += At(f, p.x + dx, p.y + dy);
    return sum / static_cast<float>((2 * r + 1) * (2 * r + 1));
  }
  static int CountNear(const render::ImageData& f, glm::vec3 colour, float tolerance) {
    int n = 0;
    for (int y = 0; y < f.height; ++y)
      for (int x = 0; x < f.width; ++x) n += glm::length(At(f, x, y) - colour) < tolerance ? 1 : 0;
    return n;
  }
  static float Luminance(glm::vec3 c) { return (c.r + c.g + c.b) / 3.0f; }
  // How warm (red over blue) the ring of pixels 12 px round p is, on average: a fireball round a rock.
  static float Warmth(const render::ImageData& f, glm::ivec2 p) {
    float sum = 0.0f;
    for (glm::ivec2 d : {glm::ivec2(12, 0), glm::ivec2(-12, 0), glm::ivec2(0, 12), glm::ivec2(0, -12)}) {
      const glm::vec3 c = Around(f, p + d, 1);
      sum += c.r - c.b;
    }
    return sum / 4.0f;
  }
  void TapAt(const glm::vec3& world) {
    const glm::vec2 s(camera_->WorldToScreenPoint(world));
    engine::Input::QueuePointer(engine::PointerPhase::Down, s);
    Frames(1);
    engine::Input::QueuePointer(engine::PointerPhase::Up, s);
    Frames(1);
  }

  engine::Camera* camera_ = nullptr;
};

TEST_F(ScenarioLooksTest, TheKitStageIsBrightAndFitsItsPage) {
  // The packaged assets, where the showcase's primitive models are.
  engine::Application::SetStreamingAssetsPath(std::string(CATALIVE_SOURCE_DIR) + "/assets");
  Load("kit", "Kit");
  camera_->backgroundColor = {0.1f, 0.2f, 0.4f, 1.0f};  // dark blue: only a drawn stage passes below
  Frames(2);
  const render::ImageData frame = Draw("kit-stage");
  // The stage's free corners, a little inside its top face: lit, light grey, clearly brighter than the
  // dark slab it used to be (about 0.2).
  auto* stage = Find("Stage");
  ASSERT_NE(stage, nullptr);
  for (glm::vec3 corner : {glm::vec3(-0.42f, 0.5f, -0.4f), glm::vec3(0.42f, 0.5f, -0.4f), glm::vec3(-0.42f, 0.5f, 0.42f),
                           glm::vec3(0.42f, 0.5f, 0.42f)}) {
    SCOPED_TRACE(corner.x);
    SCOPED_TRACE(corner.z);
    const glm::vec3 c = Around(frame, ImagePoint(stage->transform().TransformPoint(corner)), 2);
    EXPECT_GT(Luminance(c), 0.5f);
    EXPECT_LT(std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b}), 0.1f) << "grey";
  }
  // Its size on the page it is placed on (the butterfly page of the DE data set), with a margin all round.
  const nlohmann::json set = nlohmann::json::parse(
      Read(std::string(CATALIVE_SOURCE_DIR) + "/samples/server/" CATALIVE_VERSION "/DataSets/DE/DE.json"));
  glm::vec2 page(0.0f);
  for (const auto& image : set["Images"]) {
    if (image["Image"] == "butterfly.jpg") page = {image["Size"][0].get<float>(), image["Size"][1].get<float>()};
  }
  ASSERT_GT(page.x, 0.0f);
  const glm::vec3 size = stage->transform().lossyScale();
  EXPECT_LT(size.x, page.x * 0.8f);
  EXPECT_LT(size.z, page.y * 0.8f);
}

// The bolt's own colour (unlit, so drawn as it is).
constexpr glm::vec3 kBolt{1.0f, 0.35f, 0.2f};

TEST_F(ScenarioLooksTest, TheBoltIsHiddenUntilFiredAndShowsInFlight) {
  Load("asteroid-defence", "AsteroidDefence");
  Frames(2);
  auto* game = Find("AsteroidDefence")->GetComponent<AsteroidController>();
  ASSERT_NE(game, nullptr);
  Seconds(1.1f);
  ASSERT_TRUE(game->isEnabled);
  const render::ImageData atRest = Draw("asteroid-at-rest");
  EXPECT_LT(CountNear(atRest, kBolt, 0.08f), 3) << "the bolt shows before it is fired";

  auto* asteroid = Find("AsteroidRing")->children().front()->GetComponent<AsteroidAnimExplosion>();
  ASSERT_NE(asteroid, nullptr);
  TapAt(asteroid->transform().position());
  // The turn (1.2 s) and the wait before the shot (1 s), then the bolt flies.
  Seconds(2.2f);
  int inFlight = 0;
  for (int i = 0; i < 12 && inFlight < 20; ++i) inFlight = std::max(inFlight, CountNear(Draw("asteroid-bolt"), kBolt, 0.08f));
  EXPECT_GE(inFlight, 20) << "the bolt is not seen in flight";
  // The explosion's fireball: warm, bright particles where the asteroid was (it is destroyed 0.15 s after
  // the shot; its clip starts the blast 0.1 s later).
  Seconds(0.35f);
  const render::ImageData blast = Draw("asteroid-blast");
  const glm::ivec2 centre = ImagePoint(asteroid->transform().position());
  EXPECT_GT(Warmth(blast, centre), 0.25f) << "no warm fireball round the asteroid";
  EXPECT_LT(Warmth(atRest, centre), 0.12f) << "the page there was not warm before";

  // After the shot the bolt is back in the turned satellite, hidden again.
  Seconds(2.0f);
  EXPECT_LT(CountNear(Draw("asteroid-after-shot"), kBolt, 0.08f), 3) << "the bolt shows after its reset";
}

TEST_F(ScenarioLooksTest, TheSearchlightShowsOnTheDimmedPageAtNight) {
  Load("prisoner-search", "PrisonerSearch");
  Frames(2);
  TapAt(Find("StartHotspot")->transform().position());
  const float night = Find("PrisonerSearch")->GetComponent<PoliceController>()->darkenLightIntensity;
  SetPage(night);  // as the camera background is dimmed by the night broadcast
  // Steering is allowed 6 s after the start; the helicopter is sent to the prisoner at his first hiding place
  // and parks with the searchlight's pool on him.
  Seconds(6.5f);
  auto* thug = Find("Thug");
  TapAt(thug->transform().position() + glm::vec3(0, 0.01f, 0));
  auto* spot = Find("Searchlight");
  ASSERT_TRUE(spot && spot->activeInHierarchy());
  auto* light = spot->GetComponent<HelicopterSpotlight>();
  for (int i = 0; i < 600 && !light->IsThugFound(); ++i) Frames(1);
  ASSERT_TRUE(light->IsThugFound());
  Seconds(1.0f);
  auto* lamp = light->spotlight.Get();
  ASSERT_NE(lamp, nullptr) << "the searchlight has a light of its own";
  EXPECT_TRUE(lamp->enabled());
  const render::ImageData frame = Draw("prisoner-searchlight-night");
  const glm::vec3 page = kPage * night;
  // The pool of light on the ground, beside the prisoner in its middle, is far brighter than the night page.
  for (float side : {-0.7f, 0.7f}) {
    const glm::vec3 pool = Around(frame, ImagePoint(spot->transform().TransformPoint({side, 0.2f, 0.0f})), 2);
    EXPECT_GT(Luminance(pool), Luminance(page) + 0.4f) << side;
  }
  // The beam brightens the page between the pool and the helicopter.
  const glm::vec3 mid = spot->transform().TransformPoint({0.0f, 1.0f, 1.0f});
  const glm::vec3 beam = Around(frame, ImagePoint(mid), 1);
  EXPECT_GT(Luminance(beam), Luminance(page) + 0.05f);
  // The prisoner in the pool is lit by the searchlight: brighter than with the light switched off.
  const glm::vec3 him = Around(frame, ImagePoint(thug->transform().position() + glm::vec3(0, 0.012f, 0)), 1);
  lamp->SetEnabled(false);
  const glm::vec3 unlit = Around(Draw("prisoner-searchlight-off"), ImagePoint(thug->transform().position() + glm::vec3(0, 0.012f, 0)), 1);
  lamp->SetEnabled(true);
  EXPECT_GT(Luminance(him), Luminance(unlit) + 0.05f);
  // Away from the scene the page keeps its night colour: nothing but the scene is drawn over it.
  EXPECT_LT(glm::length(At(frame, 2, 2) - page), 0.02f);
}

}  // namespace
