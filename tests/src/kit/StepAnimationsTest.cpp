// Step animations from pattern texts, and the growing 2-D line.

#include "KitTestHost.h"
#include "engine/Camera.h"
#include "engine/Renderer.h"
#include "kit/Line2dAnimator.h"
#include "kit/StepAnimateColors.h"
#include "kit/StepAnimateLightAndMaterial.h"
#include "kit/StepAnimateLightIntensity.h"
#include "kit/StepAnimateObjectState.h"
#include "render/Lines.h"

namespace kittest {
namespace {

using Raziroradu::Modules::Utils::Line2dAnimator;

const glm::vec4 kRed(1, 0, 0, 1), kBlue(0, 0, 1, 1);

class StepAnimationsTest : public KitTest {
 protected:
  // The counter gives every pattern a new path, so a test that loads several can't be handed an
  // earlier text from the asset cache.
  std::shared_ptr<engine::TextAsset> Pattern(const std::string& text) {
    static int n = 0;
    const std::string path = "patterns/p" + std::to_string(++n) + ".txt";
    Write(path, text);
    return Load<engine::TextAsset>(path);
  }
  // An object with a renderer, whose material colour starts as white; the tests read white as "no
  // step applied yet".
  engine::SceneObject* Lamp(const std::string& name) {
    auto* o = engine::SceneObject::Create(name);
    Add<engine::Renderer>(o);
    return o;
  }
  glm::vec4 ColorOf(engine::SceneObject* o) { return o->GetComponent<engine::Renderer>()->material()->color; }
};

TEST_F(StepAnimationsTest, ColourPatternAlternatesAndDisablingSetsColourZero) {
  auto* host = engine::SceneObject::Create("Panel");
  // The host stays inactive while the component is added and its fields are filled in, so it first
  // starts with a complete configuration. The other tests here do the same.
  host->SetActive(false);
  auto* a = Lamp("A");
  auto* b = Lamp("B");
  auto* s = Add<StepAnimateColors>(host);
  s->colors = {kRed, kBlue};
  s->colorObjects = {engine::Ref<engine::SceneObject>(a), engine::Ref<engine::SceneObject>(b)};
  s->config = Pattern("0 1\n1 0\n");
  // With frames of 0.1 s the steps land in frames 5, 10 and 15.
  s->stepTime = 0.49f;  // steps fall inside frames, clear of rounding
  host->SetActive(true);
  Frames(4);
  EXPECT_EQ(ColorOf(a), glm::vec4(1.0f));  // nothing before the first stepTime
  Frames(1);
  EXPECT_EQ(ColorOf(a), kRed);
  EXPECT_EQ(ColorOf(b), kBlue);
  Frames(5);
  EXPECT_EQ(ColorOf(a), kBlue);
  EXPECT_EQ(ColorOf(b), kRed);
  // The pattern has two steps, so the third one wraps round to the first line.
  Frames(5);
  EXPECT_EQ(ColorOf(a), kRed);
  EXPECT_EQ(s->states.size(), 2u);  // the final line feed adds no step
  // Disabling paints all objects with colors[0], not with the white they began with: B goes from
  // blue to red.
  s->SetEnabled(false);
  EXPECT_EQ(ColorOf(a), kRed);
  EXPECT_EQ(ColorOf(b), kRed);
}

TEST_F(StepAnimationsTest, ReEnablingContinuesWithTheNextStep) {
  auto* host = engine::SceneObject::Create("Row");
  host->SetActive(false);
  engine::SceneObject::Create("L0", host);
  auto* s = Add<StepAnimateObjectState>(host);
  s->config = Pattern("1\n2\n1\n");
  // One step every two frames.
  s->stepTime = 0.19f;
  host->SetActive(true);
  Frames(2);
  EXPECT_TRUE(host->children()[0]->activeSelf());
  Frames(2);
  EXPECT_FALSE(host->children()[0]->activeSelf());  // "2" is not "1": off
  EXPECT_EQ(s->stepIndex, 2);
  s->SetEnabled(false);
  // These 0.5 s would be enough for two more steps, but a disabled component neither applies them
  // nor moves its index.
  Frames(5);
  EXPECT_FALSE(host->children()[0]->activeSelf());  // no restore for object states
  s->SetEnabled(true);
  Frames(2);
  EXPECT_TRUE(host->children()[0]->activeSelf());  // the third step
  // The index stays at 3 after the last of three steps; it isn't wrapped back to 0 at once.
  EXPECT_EQ(s->stepIndex, 3);
}

TEST_F(StepAnimationsTest, ObjectStatesTakeTheDirectChildrenInactiveOnesIncluded) {
  auto* host = engine::SceneObject::Create("Bulbs");
  host->SetActive(false);
  auto* c0 = engine::SceneObject::Create("B0", host);
  auto* c1 = engine::SceneObject::Create("B1", host);
  // A grandchild, there to show that only direct children are collected: the list below has two
  // entries, not three.
  engine::SceneObject::Create("Deep", c1);
  c1->SetActive(false);
  auto* s = Add<StepAnimateObjectState>(host);
  // Three values for two children: the spare third value is accepted and has no effect.
  s->config = Pattern("0 1 1\n");
  s->stepTime = 0.09f;
  host->SetActive(true);
  Frames(2);
  EXPECT_EQ(s->lights.size(), 2u);
  EXPECT_FALSE(c0->activeSelf());
  EXPECT_TRUE(c1->activeSelf());
}

TEST_F(StepAnimationsTest, IntensityIsFactorTimesValueAndRestoresTheFirstStep) {
  auto* host = engine::SceneObject::Create("Signal");
  host->SetActive(false);
  auto* l0 = Add<render::Light>(engine::SceneObject::Create("Light0"));
  auto* l1 = Add<render::Light>(engine::SceneObject::Create("Light1"));
  auto* s = Add<StepAnimateLightIntensity>(host);
  s->lightObjects = {engine::Ref<render::Light>(l0), engine::Ref<render::Light>(l1)};
  // The factor is 5 by default, so the first step gives 0 * 5 = 0 and 2 * 5 = 10, and the second
  // gives 5 for both. The 7 has no light and is ignored.
  s->config = Pattern("0 2 7\n1 1\n");
  s->stepTime = 0.09f;
  host->SetActive(true);
  Frames(1);
  EXPECT_EQ(l0->intensity, 0.0f);
  EXPECT_EQ(l1->intensity, 10.0f);
  Frames(1);
  EXPECT_EQ(l0->intensity, 5.0f);
  // Deactivating puts back the values of the pattern's first step, 0 and 10, not the intensities
  // the lights had before the start.
  host->SetActive(false);
  EXPECT_EQ(l0->intensity, 0.0f);
  EXPECT_EQ(l1->intensity, 10.0f);
}

TEST_F(StepAnimationsTest, BadPatternsAreOneLineAndApplyNoSteps) {
  // Messages count steps and values from 1. In the last case the two spaces enclose an empty
  // value, since the text is split at every single space.
  struct Case {
    const char* text;
    std::string line;
  } cases[] = {
      {"0 1\n0 x\n", "StepAnimateColors on 'Panel': field 'config': step 2 value 2 'x' is not a colour index 0 to 1"},
      {"0 5\n", "StepAnimateColors on 'Panel': field 'config': step 1 value 2 '5' is not a colour index 0 to 1"},
      {"0  1\n", "StepAnimateColors on 'Panel': field 'config': step 1 value 2 '' is not a colour index 0 to 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // The log is compared as a whole below, so it must hold nothing from the previous case.
    log_.Clear();
    auto* host = engine::SceneObject::Create("Panel");
    host->SetActive(false);
    auto* a = Lamp("A");
    auto* b = Lamp("B");
    auto* s = Add<StepAnimateColors>(host);
    s->colors = {kRed, kBlue};
    s->colorObjects = {engine::Ref<engine::SceneObject>(a), engine::Ref<engine::SceneObject>(b)};
    s->config = Pattern(c.text);
    s->stepTime = 0.09f;
    host->SetActive(true);
    Frames(3);
    EXPECT_EQ(log_.Texts(), std::vector<std::string>{c.line});
    // The first step of "0 1\n0 x" is valid, yet A stays white: one bad value refuses the whole
    // pattern before any step is applied.
    EXPECT_EQ(ColorOf(a), glm::vec4(1.0f));
  }
  log_.Clear();
  auto* host = engine::SceneObject::Create("Signal");
  host->SetActive(false);
  auto* s = Add<StepAnimateLightIntensity>(host);
  auto* l0 = Add<render::Light>(engine::SceneObject::Create("Light0"));
  // The same light twice is enough here, as only the number of objects is compared with the number
  // of values.
  s->lightObjects = {engine::Ref<render::Light>(l0), engine::Ref<render::Light>(l0)};
  // The line endings are CRLF, and the second line is one value short. Spare values are accepted,
  // missing ones are not.
  s->config = Pattern("1 1\r\n1\r\n");
  host->SetActive(true);
  EXPECT_EQ(log_.Texts().size(), 1u);
  EXPECT_TRUE(log_.ContainsFragment("line 2 has 1 values for 2 objects"));

  log_.Clear();
  auto* none = engine::SceneObject::Create("NoPattern");
  Add<StepAnimateObjectState>(none);
  Frames(1);
  EXPECT_EQ(log_.Texts(), std::vector<std::string>{"StepAnimateObjectState on 'NoPattern': field 'config': no pattern text asset"});
}

TEST_F(StepAnimationsTest, RandomColoursForEveryMaterialAndTheLightAndTheRecordedColourOnDisable) {
  auto* host = engine::SceneObject::Create("Disco");
  host->SetActive(false);
  auto* a = Lamp("A");
  // The colour recorded at activation is that of the first object. B starts white, so the checks
  // at the end can tell that it too receives A's recorded colour, not its own.
  a->GetComponent<engine::Renderer>()->material()->color = glm::vec4(0.2f, 0.3f, 0.4f, 1.0f);
  auto* b = Lamp("B");
  auto* light = Add<render::Light>(engine::SceneObject::Create("Spot"));
  auto* s = Add<StepAnimateLightAndMaterial>(host);
  s->lightObjects = {engine::Ref<engine::SceneObject>(a), engine::Ref<engine::SceneObject>(b)};
  s->lightComponent = engine::Ref<render::Light>(light);
  s->stepTime = 0.09f;
  host->SetActive(true);
  EXPECT_EQ(s->initalColor, glm::vec4(0.2f, 0.3f, 0.4f, 1.0f));
  Frames(2);
  // Each object and the light draw a colour of their own. The fixed seed keeps these inequalities
  // repeatable.
  EXPECT_NE(ColorOf(a), ColorOf(b));
  EXPECT_NE(light->color, ColorOf(a));
  EXPECT_EQ(ColorOf(a).a, 1.0f);
  // The list is consulted at each step, so a change takes effect in the next frame. With a single
  // entry the random pick can only be red.
  s->restrictedToColors = {kRed};
  Frames(1);
  EXPECT_EQ(ColorOf(a), kRed);
  EXPECT_EQ(light->color, kRed);
  host->SetActive(false);
  EXPECT_EQ(ColorOf(a), s->initalColor);
  EXPECT_EQ(ColorOf(b), s->initalColor);
}

class LineTest : public KitTest {
 protected:
  // CreateInstance returns null without a main camera, which is found by its tag, so the camera
  // has to exist before any line is made.
  void SetUp() override {
    KitTest::SetUp();
    engine::Screen::SetSize(800, 600);
    auto* cam = engine::SceneObject::Create("Main Camera");
    cam->tag = "MainCamera";
    Add<engine::Camera>(cam);
  }
};

TEST_F(LineTest, SegmentsTakeTimeByTheirSquaredLengthAndTheFinishIsRaisedOnce) {
  Line2dAnimator* line = Line2dAnimator::CreateInstance(1.0f);
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->material->name, "Unlit/Texture");
  line->AddPoint({0, 0, 0});
  line->AddPoint({0.1f, 0, 0});
  line->AddPoint({0.1f, 0.3f, 0});
  // The total adds up squared lengths: 0.1 * 0.1 + 0.3 * 0.3 = 0.01 + 0.09 = 0.1. Of the 1 s
  // duration the short segment therefore takes 0.1 s and the long one 0.9 s.
  EXPECT_NEAR(line->totalLineLength, 0.1f, 1e-6f);
  int finished = 0;
  line->OnAnimationFinished.AddListener([&] { ++finished; });
  line->Play();
  auto pts = line->GetCurrentPoints();
  ASSERT_EQ(pts.size(), 2u);
  EXPECT_EQ(pts[0], pts[1]);  // the first point twice at progress 0
  engine::Engine::StepFrames(1, 0.05);
  pts = line->GetCurrentPoints();
  ASSERT_EQ(pts.size(), 2u);
  EXPECT_NEAR(pts[1].x, 0.05f, 1e-4f);  // half of the short segment in 0.05 s
  // Now at 0.55 s: 0.45 s into the long segment's 0.9 s, so its end point is at half of 0.3.
  engine::Engine::StepFrames(10, 0.05);
  pts = line->GetCurrentPoints();
  ASSERT_EQ(pts.size(), 3u);
  EXPECT_NEAR(pts[2].y, 0.15f, 1e-3f);  // half of the long one at 0.55 s
  EXPECT_FALSE(render::Lines::Pending().empty());
  // This reaches 1.05 s, one frame past the duration, so rounding can't leave the line just short
  // of its end.
  engine::Engine::StepFrames(10, 0.05);
  EXPECT_FALSE(line->isPlaying);
  EXPECT_GE(line->animationProgress, 1.0f);
  EXPECT_EQ(line->GetCurrentPoints().size(), 3u);  // the whole line at the finishing frame
  EXPECT_EQ(finished, 1);
  Frames(5);
  EXPECT_EQ(finished, 1);
  // Playing a finished line starts it over; 11 frames of 0.1 s cover the full second again, and
  // the finish is raised a second time.
  line->Play();
  Frames(11);
  EXPECT_EQ(finished, 2);
}

TEST_F(LineTest, HiddenOrShortLinesDrawNothing) {
  Line2dAnimator* line = Line2dAnimator::CreateInstance(1.0f);
  line->AddPoint({0.5f, 0.5f, 0});
  line->Show();
  // Empties the list, so that the check sees only what the next frame draws.
  render::Lines::Clear();
  Frames(1);
  EXPECT_TRUE(render::Lines::Pending().empty());
  line->AddPoint({0.6f, 0.5f, 0});
  // Full progress and two points would be drawn, so hiding alone must account for the empty list.
  line->animationProgress = 1.0f;
  line->Hide();
  Frames(1);
  EXPECT_TRUE(render::Lines::Pending().empty());
  line->Show();
  Frames(1);
  EXPECT_EQ(render::Lines::Pending().size(), 1u);
}

// Uses no fixture, so no camera is created; the reset clears any that an earlier test left in the
// engine.
TEST(LineWithoutCamera, CreateInstanceNeedsAMainCamera) {
  engine::Engine::Reset();
  engine::LogCapture log;
  EXPECT_EQ(Line2dAnimator::CreateInstance(1.0f), nullptr);
  EXPECT_TRUE(log.Contains("Line2dAnimator.CreateInstance(): there is no main camera to draw on"));
}

}  // namespace
}  // namespace kittest
