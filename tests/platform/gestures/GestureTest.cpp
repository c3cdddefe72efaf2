/*
 * Checks how queued pointer events turn into the states of the tap, press, release and pan
 * recognisers. The fixture resets the static physics, gesture and UI state, then builds an 800 x
 * 600 view with a camera at z = -10. A test adds a model with a collider and recognisers, queues
 * pointer events and steps frames, since queued events take effect only in a frame. Reports
 * collects each state change as a number, which the tests compare as strings such as "3 0".
 * Further tests cover which object gets a touch, and what the UI, disabling or an application
 * pause does to a gesture.
 */
#include "EngineTestSupport.h"

#include "engine/Application.h"
#include "engine/Camera.h"
#include "engine/EngineTypes.h"
#include "engine/Input.h"
#include "engine/SceneManager.h"
#include "engine/SceneObject.h"
#include "gestures/GestureInput.h"
#include "gestures/GestureTypes.h"
#include "gestures/PanGesture.h"
#include "gestures/PressGesture.h"
#include "gestures/ReleaseGesture.h"
#include "gestures/TapGesture.h"
#include "physics/BoxCollider.h"
#include "physics/Physics.h"
#include "physics/PhysicsTypes.h"
#include "physics/SphereCollider.h"
#include "ui/EventSystem.h"
#include "ui/UIWidgets.h"

#include <map>
#include <string>
#include <vector>

using gestures::GestureRecognizer;
using gestures::GestureState;

namespace {

// The middle of the 800 x 600 screen set in SetUp. The camera looks along +z from (0, 0, -10), so
// the world origin appears at this point.
constexpr glm::vec2 kCentre{400.0f, 300.0f};

// Records "Kind:state" for every report of the recognisers it watches, in order.
struct Reports {
  std::vector<std::string> all;
  std::map<std::string, std::string> byKind;  // "3 0" and so on
  // The listener keeps a pointer to this object, so a Reports must stay at its address for as long
  // as a watched recogniser can still report.
  void Watch(GestureRecognizer* r, const std::string& kind) {
    r->StateChanged.AddListener([this, kind](GestureRecognizer& g) {
      // The tests rely on these numbers: 0 possible, 1 began, 2 changed, 3 ended, 4 cancelled, 5
      // failed. A finished gesture returns to 0, so "1 2 3 0" is a complete pan and "5 0" a failed
      // attempt.
      const int s = static_cast<int>(g.state());
      all.push_back(kind + ":" + std::to_string(s));
      std::string& seq = byKind[kind];
      seq += (seq.empty() ? "" : " ") + std::to_string(s);
    });
  }
  // Gives an empty string for a kind that has reported nothing, so a test can compare without
  // checking first.
  std::string Of(const std::string& kind) const {
    auto it = byKind.find(kind);
    return it == byKind.end() ? "" : it->second;
  }
};

// Stands for a UI control that takes presses, and counts those that reach it.
class UiPressRecorder : public engine::Component, public engine::IPointerDownHandler {
 public:
  int presses = 0;
  void OnPointerDown(const engine::PointerEventData&) override { ++presses; }
};

class GestureTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    engine::RegisterEngineTypes();
    engine::RegisterUiTypes();
    physics::RegisterPhysicsTypes();
    gestures::RegisterGestureTypes();
    // These systems keep static state that would otherwise carry over from one test to the next.
    physics::Physics::Reset();
    gestures::GestureInput::Reset();
    engine::EventSystem::Reset();
    // The recognisers' default touch slop depends on the screen size, so the pixel distances in
    // these tests hold for this size only.
    engine::Screen::SetSize(800, 600);
    engine::SceneManager::CreateScene("Main");
    auto* cam = engine::SceneObject::Create("Camera");
    cam->tag = "MainCamera";
    cam->transform().SetPosition({0, 0, -10});
    cam->AddComponent<engine::Camera>();
  }
  void TearDown() override {
    EngineTest::TearDown();
    physics::Physics::Reset();
    gestures::GestureInput::Reset();
  }

  // A box at the centre of the view with all four recognisers, watched under their kind names.
  engine::SceneObject* Model(const std::string& name, glm::vec3 position = {0, 0, 0}) {
    // Adds just the collider; the recognisers come from WatchAll or from the test itself. The box
    // is 2 units wide, so at the default position its front face lies at z = -1.
    auto* o = engine::SceneObject::Create(name);
    o->transform().SetPosition(position);
    o->AddComponent<physics::BoxCollider>()->size = glm::vec3(2.0f);
    return o;
  }
  // The prefix keeps two models apart in the same Reports, for example "FrontTap" and "BackTap".
  void WatchAll(engine::SceneObject* o, const std::string& prefix = "") {
    reports_.Watch(o->AddComponent<gestures::TapGesture>(), prefix + "Tap");
    reports_.Watch(o->AddComponent<gestures::PressGesture>(), prefix + "Press");
    reports_.Watch(o->AddComponent<gestures::ReleaseGesture>(), prefix + "Release");
    reports_.Watch(o->AddComponent<gestures::PanGesture>(), prefix + "Pan");
  }

  static void Down(glm::vec2 p) { engine::Input::QueuePointer(engine::PointerPhase::Down, p); }
  static void Move(glm::vec2 p) { engine::Input::QueuePointer(engine::PointerPhase::Move, p); }
  static void Up(glm::vec2 p) { engine::Input::QueuePointer(engine::PointerPhase::Up, p); }

  Reports reports_;
};

// With framesAfter at 0, the next event is queued before any frame runs, so both are handled in
// the same frame.
struct PointerStep {
  engine::PointerPhase phase;
  glm::vec2 offset;  // from the screen centre
  int framesAfter;   // frames of 1/60 s stepped after queuing
};

// The last four fields are the expected state numbers for each recogniser; an empty string means
// that it must not report at all.
struct SequenceCase {
  const char* name;
  std::vector<PointerStep> steps;
  const char *tap, *press, *release, *pan;
};

TEST_F(GestureTest, StateSequencesOfTheFourRecognisers) {
  using P = engine::PointerPhase;
  // The touch slop at 800 x 600 is 12 px (2 % of 600); a tap must lift within 0.75 s.
  const std::vector<SequenceCase> cases = {
      {"quick tap", {{P::Down, {0, 0}, 0}, {P::Up, {0, 0}, 1}}, "3 0", "3 0", "3 0", "5 0"},
      {"tap over two frames", {{P::Down, {0, 0}, 1}, {P::Up, {0, 0}, 1}}, "3 0", "3 0", "3 0", "5 0"},
      {"tap with a jitter inside the slop", {{P::Down, {0, 0}, 1}, {P::Move, {6, 5}, 1}, {P::Up, {8, 6}, 1}},
       "3 0", "3 0", "3 0", "5 0"},
      {"drag", {{P::Down, {0, 0}, 1}, {P::Move, {30, 0}, 1}, {P::Move, {60, 0}, 1}, {P::Up, {60, 0}, 1}},
       "5 0", "3 0", "3 0", "1 2 3 0"},
      {"lift far away", {{P::Down, {0, 0}, 1}, {P::Up, {200, 0}, 1}}, "5 0", "3 0", "3 0", "1 3 0"},
      {"slow tap inside the time limit", {{P::Down, {0, 0}, 42}, {P::Up, {0, 0}, 1}}, "3 0", "3 0", "3 0", "5 0"},
      {"held too long", {{P::Down, {0, 0}, 60}, {P::Up, {0, 0}, 1}}, "5 0", "3 0", "3 0", "5 0"},
      {"touch beside the model", {{P::Down, {300, 0}, 1}, {P::Up, {0, 0}, 1}}, "", "", "", ""},
  };
  for (const SequenceCase& c : cases) {
    SCOPED_TRACE(c.name);
    // All cases run inside one test, so each needs its own fresh engine and scene. The reports are
    // emptied after the reset, so nothing from the previous case is counted.
    engine::Engine::Reset();
    SetUp();
    reports_ = Reports{};
    WatchAll(Model("Model"));
    for (const PointerStep& s : c.steps) {
      engine::Input::QueuePointer(s.phase, kCentre + s.offset);
      Frames(s.framesAfter);
    }
    Frames(2);
    EXPECT_EQ(reports_.Of("Tap"), c.tap);
    EXPECT_EQ(reports_.Of("Press"), c.press);
    EXPECT_EQ(reports_.Of("Release"), c.release);
    EXPECT_EQ(reports_.Of("Pan"), c.pan);
  }
}

TEST_F(GestureTest, PanReportsEveryMoveWithPreviousAndCurrentPositions) {
  auto* model = Model("Model");
  auto* pan = model->AddComponent<gestures::PanGesture>();
  struct Report {
    GestureState state;
    glm::vec2 previous, current;
  };
  std::vector<Report> got;
  // Copies the positions out during the callback, because the recogniser goes on to change them
  // with the next event.
  pan->StateChanged.AddListener([&](GestureRecognizer& g) {
    got.push_back({g.state(), g.previousScreenPosition(), g.screenPosition()});
  });
  Down(kCentre);
  Frames(1);
  Move(kCentre + glm::vec2(20, 0));
  Frames(1);
  Move(kCentre + glm::vec2(35, 10));
  Frames(1);
  Up(kCentre + glm::vec2(35, 10));
  Frames(1);
  // The press alone gives no report. The first move begins the pan, the second changes it, and the
  // lift ends it and returns it to possible, which makes four.
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(got[0].state, GestureState::Began);
  // The first report starts from the point of the press, so a listener that adds up the
  // differences loses none of the movement.
  EXPECT_EQ(got[0].previous, kCentre);
  EXPECT_EQ(got[0].current, kCentre + glm::vec2(20, 0));
  EXPECT_EQ(got[1].state, GestureState::Changed);
  EXPECT_EQ(got[1].previous, kCentre + glm::vec2(20, 0));
  EXPECT_EQ(got[1].current, kCentre + glm::vec2(35, 10));
  EXPECT_EQ(got[2].state, GestureState::Ended);
  EXPECT_EQ(got[3].state, GestureState::Possible);
  EXPECT_NEAR(pan->hitPoint().z, -1.0f, 1e-3f);  // the box's front face
}

TEST_F(GestureTest, APanThatBeginsFailsTheTapOfTheSameObject) {
  auto* model = Model("Model");
  auto* tap = model->AddComponent<gestures::TapGesture>();
  auto* pan = model->AddComponent<gestures::PanGesture>();
  // The 8 px move lies between the pan's threshold of 5 and the tap's slop of 40. The tap can
  // therefore fail only because the pan began.
  tap->slop = 40.0f;  // the tap alone would still count this touch
  pan->threshold = 5.0f;
  reports_.Watch(tap, "Tap");
  reports_.Watch(pan, "Pan");
  Down(kCentre);
  Frames(1);
  Move(kCentre + glm::vec2(8, 0));
  Frames(1);
  EXPECT_EQ(reports_.Of("Pan"), "1");
  // The tap has failed while the finger is still down, and the lift below adds nothing to it.
  EXPECT_EQ(reports_.Of("Tap"), "5 0");
  Up(kCentre + glm::vec2(8, 0));
  Frames(1);
  EXPECT_EQ(reports_.Of("Tap"), "5 0");
  EXPECT_EQ(reports_.Of("Pan"), "1 3 0");
}

TEST_F(GestureTest, TheNearestColliderTakesTheTouch) {
  // Seen from z = -10, the trigger zone spans -9 to -5, Front -5 to -3 and Back -1 to 1. The zone
  // is met first but lets the touch through, so Front takes it and Back hears nothing.
  WatchAll(Model("Back"), "Back");
  WatchAll(Model("Front", {0, 0, -4}), "Front");
  // A trigger volume in front of both, without recognisers, is looked through.
  auto* zone = engine::SceneObject::Create("Zone");
  zone->transform().SetPosition({0, 0, -7});
  auto* box = zone->AddComponent<physics::BoxCollider>();
  box->size = glm::vec3(4.0f);
  box->isTrigger = true;
  Down(kCentre);
  Up(kCentre);
  Frames(1);
  EXPECT_EQ(reports_.Of("FrontTap"), "3 0");
  EXPECT_EQ(reports_.Of("BackTap"), "");
  EXPECT_EQ(reports_.Of("BackPress"), "");

  // A solid collider without recognisers in front hides what is behind.
  auto* wall = engine::SceneObject::Create("Wall");
  // The wall spans z = -6.05 to -5.95, before the front face of Front at -5.
  wall->transform().SetPosition({0, 0, -6});
  wall->AddComponent<physics::BoxCollider>()->size = glm::vec3(4.0f, 4.0f, 0.1f);
  Down(kCentre);
  Up(kCentre);
  Frames(1);
  // Still the result of the first touch: the second one stopped at the wall.
  EXPECT_EQ(reports_.Of("FrontTap"), "3 0");
  EXPECT_EQ(gestures::GestureInput::HitTest(kCentre), nullptr);
}

TEST_F(GestureTest, AColliderOnAChildTouchesTheParentsRecognisers) {
  auto* model = engine::SceneObject::Create("Model");
  auto* mesh = engine::SceneObject::Create("Mesh", model);
  // The collider sits on the child and the recognisers on the parent, so the hit has to be passed
  // up the hierarchy.
  mesh->AddComponent<physics::SphereCollider>()->radius = 1.0f;
  WatchAll(model);
  Down(kCentre);
  Up(kCentre);
  Frames(1);
  EXPECT_EQ(reports_.Of("Tap"), "3 0");
  // The page carrying the model moves with tracking; the touch follows the collider.
  model->transform().SetPosition({3, 0, 0});
  // The sphere of radius 1 now spans x = 2 to 4, so a touch at the screen centre misses it. The
  // projection gives the point where it can be hit.
  const glm::vec2 moved = glm::vec2(engine::Camera::main()->WorldToScreenPoint({3, 0, 0}));
  Down(kCentre);
  Up(kCentre);
  Frames(1);
  // Unchanged after the touch at the old place; just the touch at the new place adds a second "3
  // 0".
  EXPECT_EQ(reports_.Of("Tap"), "3 0");
  Down(moved);
  Up(moved);
  Frames(1);
  EXPECT_EQ(reports_.Of("Tap"), "3 0 3 0");
}

TEST_F(GestureTest, APressThatTheUiTakesReachesNoGesture) {
  WatchAll(Model("Model"));
  auto* canvasObject = engine::SceneObject::Create("Hud", nullptr, nullptr, true);
  canvasObject->AddComponent<engine::Canvas>();
  auto* button = engine::SceneObject::Create("Button", canvasObject, nullptr, true);
  auto* rect = button->rectTransform();
  // With both anchors at zero the position counts from the canvas corner, so the button can be
  // placed with screen coordinates.
  rect->anchorMin = rect->anchorMax = glm::vec2(0.0f);
  rect->anchoredPosition = kCentre;
  rect->sizeDelta = {100, 60};
  button->AddComponent<engine::Image>();
  auto* ui = button->AddComponent<UiPressRecorder>();

  Down(kCentre);
  Frames(1);
  Move(kCentre + glm::vec2(200, 0));  // dragged off the button onto the model: still the UI's touch
  Frames(1);
  Up(kCentre + glm::vec2(200, 0));
  Frames(1);
  EXPECT_EQ(ui->presses, 1);
  // Looks at the combined list, so a report from any of the four recognisers would fail the test.
  EXPECT_TRUE(reports_.all.empty());
  // The flag still describes the last touch after its lift. It turns false below, once a later
  // touch has gone to the model.
  EXPECT_TRUE(gestures::GestureInput::touchTakenByUi());

  // Beside the button the model is still touchable, even within the same frame.
  Down(kCentre);
  Up(kCentre);
  // The button is 60 px high, so 45 px from its centre lies beyond its edge. Two complete touches
  // are now queued for one frame, and each has to be assigned on its own: the first to the button,
  // the second to the model.
  Down(kCentre + glm::vec2(0, 45));  // above the button, still on the model
  Up(kCentre + glm::vec2(0, 45));
  Frames(1);
  EXPECT_EQ(ui->presses, 2);
  EXPECT_EQ(reports_.Of("Tap"), "3 0");
  EXPECT_FALSE(gestures::GestureInput::touchTakenByUi());
}

TEST_F(GestureTest, DisablingARecogniserCancelsItsGestureAndListenersMayDestroyIt) {
  auto* model = Model("Model");
  auto* pan = model->AddComponent<gestures::PanGesture>();
  auto* tap = model->AddComponent<gestures::TapGesture>();
  reports_.Watch(pan, "Pan");
  Down(kCentre);
  Move(kCentre + glm::vec2(30, 0));
  Frames(1);
  // The cancellation is reported inside this call, before another frame runs. The rest of the
  // touch then adds nothing.
  pan->SetEnabled(false);
  EXPECT_EQ(reports_.Of("Pan"), "1 4 0");
  Move(kCentre + glm::vec2(60, 0));
  Up(kCentre + glm::vec2(60, 0));
  Frames(1);
  EXPECT_EQ(reports_.Of("Pan"), "1 4 0");

  // A tap whose listener destroys the whole object: nothing after it is called on the dead recogniser.
  int calls = 0;
  // The first report of a successful tap is the ended state, and this listener destroys the object
  // during that very call. The usual return to possible must then not be reported, hence exactly
  // one call.
  tap->StateChanged.AddListener([&](GestureRecognizer& g) {
    ++calls;
    if (g.state() == GestureState::Ended) engine::SceneObject::DestroyImmediate(&g.gameObject());
  });
  Down(kCentre);
  Up(kCentre);
  Frames(2);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(engine::SceneObject::Find("Model"), nullptr);
}

TEST_F(GestureTest, SceneFilesNameTheRecognisers) {
  // Recogniser types and their settings are named in the scene text like any other component,
  // which works because SetUp has registered the gesture types.
  engine::SceneManager::AddSourceProvider([](const std::string& name) -> std::optional<engine::SceneSource> {
    if (name != "G") return std::nullopt;
    return engine::SceneSource{"scenes/G.scene.json", R"({"objects": [
      {"name": "Camera", "tag": "MainCamera", "position": [0, 0, -10], "components": [{"type": "Camera"}]},
      {"name": "Model", "components": [{"type": "BoxCollider", "size": [2, 2, 2]},
        {"type": "TapGesture", "maxDuration": 0.5, "slop": 20}, {"type": "PressGesture"},
        {"type": "ReleaseGesture"}, {"type": "PanGesture", "threshold": 15}]}]})"};
  });
  std::string error;
  ASSERT_NE(engine::SceneManager::LoadSceneNow("G", engine::LoadSceneMode::Single, &error), nullptr) << error;
  Frames(1);
  auto* tap = engine::SceneObject::Find("Model")->GetComponent<gestures::TapGesture>();
  ASSERT_NE(tap, nullptr);
  // 0.5 has an exact binary form, so comparing for equality is sound here.
  EXPECT_EQ(tap->maxDuration, 0.5f);
  reports_.Watch(tap, "Tap");
  Down(kCentre);
  Up(kCentre);
  Frames(1);
  EXPECT_EQ(reports_.Of("Tap"), "3 0");
}

}  // namespace

TEST_F(GestureTest, AnApplicationPauseCancelsTheGesturesInProgress) {
  auto* model = Model("Model");
  WatchAll(model);
  // A pan under way and a tap still waiting for its lift when the app goes to the background.
  Down(kCentre);
  Move(kCentre + glm::vec2(30, 0));
  Frames(1);
  ASSERT_EQ(reports_.Of("Pan"), "1");
  ASSERT_EQ(reports_.Of("Tap"), "5 0");  // the pan beyond the slop failed it
  engine::Application::Pause();
  // Pausing reports the cancellation at once, with no frame in between.
  EXPECT_EQ(reports_.Of("Pan"), "1 4 0");
  engine::Application::Resume();
  // The old touch's moves and lift, arriving after the resume, belong to no gesture.
  Move(kCentre + glm::vec2(60, 0));
  Up(kCentre + glm::vec2(60, 0));
  Frames(1);
  EXPECT_EQ(reports_.Of("Pan"), "1 4 0");
  // The lift that arrives after the resume must not count as a release, although the touch had
  // begun on the model.
  EXPECT_EQ(reports_.Of("Release"), "");

  // A waiting tap stops following silently; the next touch is recognised afresh.
  Down(kCentre);
  Frames(1);
  engine::Application::Pause();
  engine::Application::Resume();
  Up(kCentre);
  Frames(1);
  EXPECT_EQ(reports_.Of("Tap"), "5 0");
  Down(kCentre);
  Up(kCentre);
  Frames(1);
  EXPECT_EQ(reports_.Of("Tap"), "5 0 3 0");
  // Of the three touches in this test, only the last was lifted without a pause in between, so
  // there is a single release.
  EXPECT_EQ(reports_.Of("Release"), "3 0");
}
