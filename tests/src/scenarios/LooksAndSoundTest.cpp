// Scripts that aim, place, colour, scroll and light things every frame, scale particles, draw lines,
// and sound trigger volumes: checked on the real transforms, materials, lens flares, line renderers,
// particle systems, physics triggers and the audio mixer.

#include "ScenarioTestSupport.h"

#include "audio/AudioSystem.h"
#include "engine/AudioSource.h"
#include "engine/Camera.h"
#include "engine/ParticleSystem.h"
#include "engine/Renderer.h"
#include "engine/SceneLoader.h"
#include "physics/BoxCollider.h"
#include "physics/Physics.h"
#include "physics/PhysicsTypes.h"
#include "physics/Rigidbody.h"
#include "physics/SphereCollider.h"
#include "render/LensFlare.h"
#include "render/LineRenderer.h"
#include "render/RenderSystem.h"
#include "scenarios/AnimateTextureOffset.h"
#include "scenarios/DrawLineRenderer.h"
#include "scenarios/IlluminationPulse.h"
#include "scenarios/LensFlareController.h"
#include "scenarios/LookAt.h"
#include "scenarios/ScaleableParticles.h"
#include "scenarios/Trigger_PlaySound.h"
#include "scenarios/UpdateShaderColorParameter.h"

#include <glm/gtc/quaternion.hpp>

namespace {

using LooksAndSoundTest = ScenarioTest;

// A dot product above 0.9999 between unit vectors allows an error of about 0.8 degrees.
TEST_F(LooksAndSoundTest, LookAtFacesItsTargetAfterAnimationOrCopiesItsRotation) {
  auto* target = engine::SceneObject::Create("Target");
  target->transform().localPosition = {5, 0, 5};
  auto* eye = engine::SceneObject::Create("Eye");
  auto* look = eye->AddComponent<LookAt>();
  look->target = target;
  Frames(1);
  EXPECT_GT(glm::dot(eye->transform().forward(), glm::normalize(glm::vec3(5, 0, 5))), 0.9999f);
  target->transform().localPosition = {0, 0, -3};
  Frames(1);
  EXPECT_GT(glm::dot(eye->transform().forward(), glm::vec3(0, 0, -1)), 0.9999f);

  // The offset applies after aiming: the eye faces (0, 0, -1) towards the target, and a quarter
  // turn about y from there gives (-1, 0, 0).
  look->rotationOffset = {0, 90, 0};  // then turned a quarter to the right
  Frames(1);
  EXPECT_GT(glm::dot(eye->transform().forward(), glm::vec3(-1, 0, 0)), 0.9999f);

  // In this mode the target's position no longer matters; its rotation is taken over, here with a
  // zero offset so that both must be equal.
  look->viewPlaneOriented = true;
  look->rotationOffset = {0, 0, 0};
  target->transform().SetLocalEulerAngles({10, 20, 30});
  Frames(1);
  // A quaternion and its negation are the same rotation, hence the absolute value.
  EXPECT_GT(std::abs(glm::dot(eye->transform().rotation(), target->transform().rotation())), 0.9999f);

  // Two frames without a target must log one warning, not one per frame.
  look->target = {};
  Frames(2);
  EXPECT_EQ(log_.Count("LookAt on 'Eye': target is not set"), 1u);
}

TEST_F(LooksAndSoundTest, APositionConstraintKeepsTheRatioItHadBetweenItsAnchors) {
  auto* a = engine::SceneObject::Create("A");
  auto* b = engine::SceneObject::Create("B");
  b->transform().localPosition = {4, 0, 0};
  auto* knot = engine::SceneObject::Create("Knot");
  // Kept inactive until both anchors are assigned, because the ratio is taken from the positions
  // at activation.
  knot->SetActive(false);
  knot->transform().localPosition = {1, 0, 0};
  auto* c = knot->AddComponent<SimplePositionConstraint>();
  c->anchorA = a;
  c->anchorB = b;
  knot->SetActive(true);
  // No frame has run yet, so the ratio must come from the activation itself: 1 of the 4 units from
  // A to B is 0.25.
  EXPECT_FLOAT_EQ(c->ratio(), 0.25f);
  a->transform().localPosition = {0, 4, 0};
  b->transform().localPosition = {8, 4, 8};
  // A quarter of the way from (0, 4, 0) to (8, 4, 8) is (2, 4, 2).
  Frames(1);
  EXPECT_NEAR(glm::distance(knot->transform().position(), glm::vec3(2, 4, 2)), 0.0f, 1e-5f);
}

TEST_F(LooksAndSoundTest, TextureOffsetScrollsAndColourParametersFollowTheirCurve) {
  auto* water = engine::SceneObject::Create("Water");
  auto* renderer = water->AddComponent<engine::Renderer>();
  water->AddComponent<AnimateTextureOffset>()->speed = {0.25f, -0.5f};
  Frames(60);  // one second
  EXPECT_NEAR(renderer->material()->textureOffset.x, 0.25f, 1e-3f);
  EXPECT_NEAR(renderer->material()->textureOffset.y, 0.5f, 1e-3f);  // -0.5 wrapped into 0 … 1
  Frames(180);  // four seconds in all: a whole turn, within [0, 1)
  const float x = renderer->material()->textureOffset.x;
  EXPECT_TRUE(x >= 0.0f && x < 1.0f) << x;
  // Summed float steps may end just below 1 or just above 0, so the distance to the nearer end is
  // checked.
  EXPECT_NEAR(std::min(x, 1.0f - x), 0.0f, 1e-3f);

  // A glow from black to red and back each second, between 1 s and 3 s after enabling.
  std::filesystem::create_directories(root_ / "templates");
  std::ofstream(root_ / "templates/Glow.json") << R"({"name": "Glow", "components": [{"type": "Renderer"},
    {"type": "UpdateShaderColorParameter", "parameterName": "_EmissionColor", "colorA": [0, 0, 0, 1], "colorB": [1, 0, 0, 1],
     "curve": [{"time": 0, "value": 0}, {"time": 0.5, "value": 1}, {"time": 1, "value": 0}],
     "startTime": 1, "endTime": 3, "cycleDuration": 1}]})";
  std::string error;
  auto tpl = engine::Template::Load("templates/Glow.json", error);
  ASSERT_TRUE(tpl) << error;
  engine::SceneObject* glow = tpl->Instantiate();
  ASSERT_NE(glow, nullptr);
  auto* material = glow->GetComponent<engine::Renderer>()->material();
  auto* colour = glow->GetComponent<UpdateShaderColorParameter>();
  // 1.25 s lies a quarter into the first cycle, halfway up the curve; 2.5 s lies in the middle of
  // the second cycle, at the peak.
  EXPECT_NEAR(colour->ColorAt(1.25f).r, 0.5f, 1e-4f);
  EXPECT_NEAR(colour->ColorAt(2.5f).r, 1.0f, 1e-4f);
  Seconds(0.5f);
  EXPECT_EQ(material->emission, glm::vec3(0.0f));  // not yet
  Frames(45);  // 1.25 s
  EXPECT_NEAR(material->emission.r, 0.5f, 0.02f);
  EXPECT_EQ(material->color, glm::vec4(1.0f));  // only the named parameter
  // 3.25 s have now passed since the glow was made, beyond its endTime of 3.
  Seconds(2.0f);  // past the end: it stays as it was last set
  const glm::vec3 last = material->emission;
  Seconds(0.5f);
  EXPECT_EQ(material->emission, last);

  // A parameter no material has: one warning, nothing changes.
  colour->parameterName = "_RimColor";
  // Switching off and on starts the timing afresh with the new name. The 1.5 s that follow go half
  // a second past startTime, so a warning repeated per frame would show in the count.
  colour->SetEnabled(false);
  colour->SetEnabled(true);
  Seconds(1.5f);
  EXPECT_EQ(log_.Count("UpdateShaderColorParameter on 'Glow': no material has the colour parameter '_RimColor'"), 1u);

  // A curve out of order is refused where it stands.
  std::ofstream(root_ / "templates/BadGlow.json") << R"({"name": "BadGlow", "components": [{"type": "UpdateShaderColorParameter",
     "curve": [{"time": 1, "value": 0}, {"time": 0, "value": 1}]}]})";
  auto bad = engine::Template::Load("templates/BadGlow.json", error);
  // A capture of its own, so that the first line it holds comes from this instantiation and not
  // from the warnings above.
  engine::LogCapture badLog;
  EXPECT_EQ(bad ? bad->Instantiate() : nullptr, nullptr);
  // The refusal may surface in Load, through error, or in Instantiate, through the log; joining
  // the two accepts either place.
  const std::string all = error + (badLog.Lines().empty() ? "" : badLog.Lines()[0].text);
  EXPECT_NE(all.find("curve keys must be in time order"), std::string::npos) << all;
}

TEST_F(LooksAndSoundTest, TheLensFlareBrightensAsTheCameraComesNear) {
  render::RegisterRenderTypes();
  auto* cam = engine::SceneObject::Create("Main Camera");
  cam->tag = "MainCamera";
  cam->AddComponent<engine::Camera>();
  auto* sun = engine::SceneObject::Create("Sun");
  auto* flare = sun->AddComponent<render::LensFlare>();
  auto* controller = sun->AddComponent<LensFlareController>();
  // Brightness is held at 0.2 up to a distance of 20 and at 0.01 from 100 on, and falls linearly
  // between: 60 is the midpoint, so (0.2 + 0.01) / 2 = 0.105.
  struct Case {
    float distance, brightness;
  } cases[] = {{5, 0.2f}, {20, 0.2f}, {60, 0.105f}, {100, 0.01f}, {300, 0.01f}};
  for (const Case& c : cases) {
    // The camera stays at the origin, so the sun's z is the distance between them.
    sun->transform().localPosition = {0, 0, c.distance};
    Frames(1);
    EXPECT_NEAR(flare->brightness, c.brightness, 1e-5f) << c.distance;
    EXPECT_NEAR(controller->BrightnessAt(c.distance), c.brightness, 1e-5f) << c.distance;
  }
}

TEST_F(LooksAndSoundTest, ScaleableParticlesScaleFromWhatTheyRecordedAndWarnWithoutAny) {
  auto* fx = engine::SceneObject::Create("Fx");
  // Activation comes after the child's start values are set, so that the scaler records 2 and 0.1
  // as its base.
  fx->SetActive(false);
  auto* child = engine::SceneObject::Create("Sparks", fx);
  auto* sparks = child->AddComponent<engine::ParticleSystem>();
  sparks->startSpeed = 2.0f;
  sparks->startSize = 0.1f;
  auto* scaler = fx->AddComponent<ScaleableParticles>();
  fx->SetActive(true);
  // Called by name with its argument as text, the operation has to parse the number itself.
  ASSERT_TRUE(scaler->CallOperation("OnScale", std::string("0.5")));
  EXPECT_FLOAT_EQ(sparks->startSpeed, 1.0f);
  EXPECT_FLOAT_EQ(sparks->startSize, 0.05f);
  // 3 × the recorded 2 gives 6; scaling the current speed of 1 would give 3.
  scaler->OnScale(3.0f);  // from the recorded values, not compounding
  EXPECT_FLOAT_EQ(sparks->startSpeed, 6.0f);
  EXPECT_FLOAT_EQ(sparks->startSize, 0.3f);
  // Text that is no number must leave the last scale in place.
  scaler->CallOperation("OnScale", std::string("big"));
  EXPECT_FLOAT_EQ(sparks->startSpeed, 6.0f);
  EXPECT_TRUE(log_.Contains("ScaleableParticles on 'Fx': OnScale needs a number, not 'big'"));

  // With no particle system on the object or below it, scaling only logs the warning.
  engine::SceneObject::Create("Empty")->AddComponent<ScaleableParticles>()->OnScale(2.0f);
  EXPECT_TRUE(log_.Contains("Kein Partikel-System hinterlegt!"));
}

TEST_F(LooksAndSoundTest, TheLineFollowsItsAnchorsAndThePulseLogsItsCurve) {
  render::RegisterRenderTypes();
  auto* a = engine::SceneObject::Create("A");
  auto* b = engine::SceneObject::Create("B");
  b->transform().localPosition = {1, 2, 3};
  auto* rope = engine::SceneObject::Create("Rope");
  auto* line = rope->AddComponent<render::LineRenderer>();
  auto* draw = rope->AddComponent<DrawLineRenderer>();
  // The line takes one point per anchor, in the order of this list.
  draw->anchors = {a, b};
  Frames(1);
  EXPECT_EQ(line->positions, (std::vector<glm::vec3>{{0, 0, 0}, {1, 2, 3}}));
  a->transform().localPosition = {-1, 0, 0};
  Frames(1);
  EXPECT_EQ(line->positions[0], glm::vec3(-1, 0, 0));

  auto* pulse = engine::SceneObject::Create("Pulse")->AddComponent<IlluminationPulse>();
  (void)pulse;
  // Drops whatever was logged while the scene was set up, so that the count below covers a single
  // frame of the pulse.
  log_.Clear();
  Frames(1);
  EXPECT_EQ(log_.Texts().size(), 1u);
}

TEST_F(LooksAndSoundTest, TriggerVolumesPlayTheirSoundOrSwitchTheMixWhenThePlayerEnters) {
  physics::RegisterPhysicsTypes();
  WriteWav("sounds/beep.wav");
  std::string error;
  ASSERT_TRUE(audio::AudioSystem::Instance().Start(audio::OutputKind::Silent, error)) << error;
  // Starts from full volume so that the fade down to 0 can be observed.
  audio::AudioSystem::Instance().SetGroupVolume("Ambience", 1.0f);

  // The volumes are one unit wide and stand 10 apart along z, so a walker of radius 0.2 is never
  // in two at once.
  auto volume = [](const char* name, glm::vec3 at) {
    auto* o = engine::SceneObject::Create(name);
    o->transform().localPosition = at;
    auto* box = o->AddComponent<physics::BoxCollider>();
    box->size = {1, 1, 1};
    box->isTrigger = true;
    return o;
  };
  auto* bell = volume("Bell", {0, 0, 0});
  auto* source = bell->AddComponent<engine::AudioSource>();
  source->clip = engine::AssetDatabase::Load<engine::AudioClip>("sounds/beep.wav", error);
  bell->AddComponent<Trigger_PlaySound>()->audioSource = source;
  auto* mute = volume("Mute", {0, 0, 10})->AddComponent<Trigger_AmbienceSwitch>();
  mute->groups = {"Ambience"};
  mute->volumes = {0.0f};
  // Left without an audioSource on purpose: entering it must give the warning counted at the end.
  volume("Silent", {0, 0, 20})->AddComponent<Trigger_PlaySound>();

  // Walkers start at z = -5, outside every volume, and are moved by setting their transform, which
  // is why their bodies are kinematic.
  auto walker = [](const char* name, const char* tag) {
    auto* o = engine::SceneObject::Create(name);
    o->tag = tag;
    o->transform().localPosition = {0, 0, -5};
    o->AddComponent<physics::SphereCollider>()->radius = 0.2f;
    o->AddComponent<physics::Rigidbody>()->isKinematic = true;
    return o;
  };
  auto* cat = walker("Cat", "Untagged");
  // The object's name differs from its tag, so only the tag can identify it as the player.
  auto* player = walker("Hiker", "Player");
  Frames(2);
  // The cat stays in the bell's volume from here on, so the single play counted later must come
  // from the player's entry.
  cat->transform().localPosition = {0, 0, 0};
  Seconds(0.2f);
  EXPECT_TRUE(source->plays().empty());  // only the player counts
  player->transform().localPosition = {0, 0, 0};
  Seconds(0.2f);
  EXPECT_EQ(source->plays().size(), 1u);

  // One jump leaves the bell and enters the mute volume; after 0.1 s the half-second fade must be
  // under way but not finished.
  player->transform().localPosition = {0, 0, 10};
  Seconds(0.1f);
  const float during = audio::AudioSystem::Instance().GroupVolume("Ambience");
  EXPECT_GT(during, 0.05f);  // moving over half a second
  EXPECT_LT(during, 0.95f);
  // 0.7 s in all, past the end of the fade.
  Seconds(0.6f);
  EXPECT_NEAR(audio::AudioSystem::Instance().GroupVolume("Ambience"), 0.0f, 1e-3f);

  player->transform().localPosition = {0, 0, 20};
  Seconds(0.2f);
  EXPECT_EQ(log_.Count("No AudioSource defined. Can't play audioclip."), 1u);
  // The audio system is a shared instance, so it is stopped here rather than left running for the
  // tests that follow.
  audio::AudioSystem::Instance().Stop();
}

}  // namespace
