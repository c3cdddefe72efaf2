/*
 * Runs animators on real scene objects under a manual clock and checks poses, marker calls, state
 * changes, parameters, layers and log lines. A typical test writes clips and a controller file,
 * attaches an animator, steps frames of 1/16 s and reads the pose or current state. Behaviours are
 * created from type names in the controller, out of the tests' direct reach, so they report
 * through one shared event list that set-up clears. One rule explains the frame counts: the frame
 * that takes a transition starts the new state at zero, and its time runs from the next frame.
 */
#include "AnimationTestSupport.h"

#include "animation/StateMachineBehaviourRegistry.h"
#include "engine/FieldCodec.h"
#include "engine/SceneManager.h"
#include "ui/UIWidgets.h"

#include <cmath>

namespace {

using engine::Animator;
using engine::AnimatorStateInfo;
using engine::SceneObject;

constexpr double kDt = 0.0625;  // exact in binary, so times add up without drift

// Shared by all recording behaviours and kept for the life of the process, so events of one test
// would show up in the next if set-up did not clear them.
std::vector<std::string>& Events() {
  static std::vector<std::string> events;
  return events;
}

// Records what its state is told, tagged with its "tag" field when set.
class RecordingBehaviour : public engine::StateMachineBehaviour {
 public:
  std::string tag;
  int updates = 0;
  void OnStateEnter(Animator&, const AnimatorStateInfo& info, int layer) override { Add("enter", info, layer); }
  void OnStateUpdate(Animator&, const AnimatorStateInfo&, int) override { ++updates; }
  void OnStateExit(Animator&, const AnimatorStateInfo& info, int layer) override { Add("exit", info, layer); }
  // Makes "tag" settable from the controller file. Any other name in a behaviour entry is refused,
  // as the BehaviourFieldUnknown case shows with 'tga'.
  static void Reflect(engine::BehaviourTypeBuilder<RecordingBehaviour>& t) { t.Field("tag", &RecordingBehaviour::tag); }

 private:
  // Builds lines such as "enter A", or "enter Wave L1 top" for layer 1 with tag "top". Layer 0 and
  // an empty tag add nothing, which keeps the expected lists of one-layer tests short.
  void Add(const char* what, const AnimatorStateInfo& info, int layer) {
    Events().push_back(std::string(what) + " " + info.name + (layer ? " L" + std::to_string(layer) : "") +
                       (tag.empty() ? "" : " " + tag));
  }
};

// Takes its animator's object away the moment its state is entered.
class DestroyingBehaviour : public engine::StateMachineBehaviour {
 public:
  // Destroying the object takes the animator with it, and this behaviour belongs to that animator,
  // so nothing may be touched after the call.
  void OnStateEnter(Animator& animator, const AnimatorStateInfo&, int) override {
    SceneObject::DestroyImmediate(&animator.gameObject());
  }
};

// The target of clip markers. It lists the calls it receives in order, with their arguments, so
// tests can compare order and count at once.
class MarkerListener : public engine::Component {
 public:
  std::vector<std::string> calls;
  void Ping() { calls.push_back("Ping"); }
  void Count(int n) { calls.push_back("Count " + std::to_string(n)); }
  void Say(const std::string& word) { calls.push_back("Say " + word); }
  // Writes its entry before switching off, so the call is on record whatever the switch sets in
  // motion.
  void SwitchOff() {
    calls.push_back("SwitchOff");
    gameObject().SetActive(false);
  }
  // Markers find operations by the names given here. The parameter type matters as well: Count
  // takes a number and Say a word, and a marker whose argument is of the other kind calls nothing.
  static void Reflect(engine::TypeBuilder<MarkerListener>& t) {
    t.Operation("Ping", &MarkerListener::Ping).Operation("Count", &MarkerListener::Count)
        .Operation("Say", &MarkerListener::Say).Operation("SwitchOff", &MarkerListener::SwitchOff);
  }
};

// Sets "go" in Update and notes the state in LateUpdate: the animation phase lies between the two.
class PhaseProbe : public engine::Component {
 public:
  // Must be set before the first frame, because Update dereferences it without a check.
  Animator* animator = nullptr;
  std::string seenInLateUpdate;

 protected:
  void Update() override { animator->SetTrigger("go"); }
  void LateUpdate() override { seenInLateUpdate = animator->GetCurrentAnimatorStateInfo(0).name; }
};

class AnimatorTest : public AnimationTest {
 protected:
  // The base set-up comes first because it resets the engine and creates the assets folder. The
  // names registered after it must be known before a test steps an animator, since an unknown
  // behaviour type makes the animator inert.
  void SetUp() override {
    AnimationTest::SetUp();
    engine::RegisterUiTypes();
    engine::TypeRegistry::Register<MarkerListener>("MarkerListener");
    engine::StateMachineBehaviourRegistry::Register<RecordingBehaviour>("Recording");
    engine::StateMachineBehaviourRegistry::Register<DestroyingBehaviour>("Destroying");
    Events().clear();
  }
  // A controller of one layer from its parameters and states.
  void Graph(const std::string& parameters, const std::string& states, const std::string& anyState = "[]") {
    // The parameters and states are list contents without brackets, while anyState is a complete
    // list with its own. No default state is written, so the first state listed is where the
    // animator starts. Each call overwrites the same file, so a test has one such graph at a time.
    Write("g.controller.json", "{\"parameters\": [" + parameters + "], \"layers\": [{\"name\": \"Base\", \"states\": [" +
                                   states + "], \"anyState\": " + anyState + "}]}");
  }
  // During a cross-fade this is already the state being faded to; the one being left is the
  // previous state.
  std::string State(Animator* a) { return a->GetCurrentAnimatorStateInfo(0).name; }
};

// An empty path means the animator's own object; the others are relative to it. The curves cover
// vector, angle, colour, opacity and flag properties, and two of them share the object "Child".
constexpr const char* kMoveClip = R"({"length": 1, "curves": [
  {"path": "", "property": "position", "keys": [{"time": 0, "value": [0, 0, 0]}, {"time": 1, "value": [2, 0, 0]}]},
  {"path": "Child", "property": "euler", "keys": [{"time": 0, "value": [0, 0, 0]}, {"time": 1, "value": [0, 0, 90]}]},
  {"path": "Child/Icon", "property": "color", "keys": [{"time": 0, "value": [1, 1, 1, 1]}, {"time": 1, "value": [1, 0, 0, 0]}]},
  {"path": "Child/Group", "property": "opacity", "keys": [{"time": 0, "value": 1}, {"time": 1, "value": 0}]},
  {"path": "Child/Light", "property": "active", "keys": [{"time": 0, "value": false}, {"time": 0.5, "value": true}]},
  {"path": "Child", "property": "scale", "keys": [{"time": 0, "value": [1, 1, 1], "interpolation": "constant"},
                                                  {"time": 0.75, "value": [3, 3, 3]}]}]})";

TEST_F(AnimatorTest, PoseFollowsTheClipOnItsObjectAndDescendantsByPath) {
  Write("move.clip.json", kMoveClip);
  Graph("", R"({"name": "Move", "clip": "move.clip.json"})");
  // The children are created before the animator is attached because each curve's path must name
  // an existing object; one that does not makes the whole animator inert.
  auto* root = SceneObject::Create("Button");
  auto* child = SceneObject::Create("Child", root);
  auto* icon = SceneObject::Create("Icon", child)->AddComponent<engine::Image>();
  auto* group = SceneObject::Create("Group", child)->AddComponent<engine::CanvasGroup>();
  auto* light = SceneObject::Create("Light", child);
  Animated(root, "g.controller.json");
  // The first frame already advances the clip: 1/16 s of a move from 0 to 2 over one second gives
  // 0.125.
  Frames(1, kDt);
  // The flag is still false at 0.0625 s. Switching the light off must not lose it, since the same
  // curve has to switch it on again at 0.5 s.
  EXPECT_FALSE(light->activeSelf());
  EXPECT_NEAR(root->transform().localPosition.x, 0.125f, 1e-4f);

  // Eight frames in all make exactly 0.5 s, so the blended values are half-way and the light's
  // second key takes effect on the very frame that reaches it.
  Frames(7, kDt);  // 0.5 s
  EXPECT_NEAR(root->transform().localPosition.x, 1.0f, 1e-4f);
  EXPECT_NEAR(child->transform().localEulerAngles().z, 45.0f, 1e-3f);
  EXPECT_NEAR(icon->color.g, 0.5f, 1e-4f);
  EXPECT_NEAR(icon->color.a, 0.5f, 1e-4f);
  EXPECT_NEAR(icon->color.r, 1.0f, 1e-4f);
  EXPECT_NEAR(group->alpha, 0.5f, 1e-4f);
  EXPECT_TRUE(light->activeSelf());
  EXPECT_FLOAT_EQ(child->transform().localScale.x, 1.0f) << "a constant key holds until the next one";

  // 24 frames make 1.5 s of a clip that is 1 s long and does not loop.
  Frames(16, kDt);  // past the end: the last key holds
  EXPECT_NEAR(root->transform().localPosition.x, 2.0f, 1e-4f);
  EXPECT_FLOAT_EQ(child->transform().localScale.y, 3.0f);
  EXPECT_NEAR(group->alpha, 0.0f, 1e-4f);
  EXPECT_EQ(Errors(), 0u);
}

TEST_F(AnimatorTest, MarkersCallTheNamedOperationOncePerPassOfALoopingClip) {
  Write("loop.clip.json", R"({"length": 0.5, "loop": true, "markers": [
      {"time": 0, "operation": "Ping"}, {"time": 0.25, "operation": "Count", "argument": 7}]})");
  Graph("", R"({"name": "Loop", "clip": "loop.clip.json"})");
  auto* object = SceneObject::Create("Pin");
  auto* listener = object->AddComponent<MarkerListener>();
  auto* animator = Animated(object, "g.controller.json");
  // Added at run time, as scene components that wait for a point of a clip do.
  animator->controller->layers()[0].states[0].clip->AddMarker(0.375f, "Ping");

  Frames(16, kDt);  // 1 s: two repeats and the start of a third
  // Each pass of 0.5 s gives Ping at 0, Count 7 at 0.25 and the added Ping at 0.375. Two passes
  // make six calls, and the frame that lands exactly on 1 s wraps round to the marker at 0 for the
  // seventh.
  EXPECT_EQ(listener->calls, (std::vector<std::string>{"Ping", "Count 7", "Ping", "Ping", "Count 7", "Ping", "Ping"}));
}

TEST_F(AnimatorTest, AMarkersNameArgumentReachesTheOperationThatTakesAName) {
  Write("say.clip.json", R"({"length": 0.5, "markers": [{"time": 0.1, "operation": "Say", "argument": "open"},
      {"time": 0.2, "operation": "Count", "argument": "open"}]})");
  Graph("", R"({"name": "A", "clip": "say.clip.json"})");
  auto* object = SceneObject::Create("Pin");
  auto* listener = object->AddComponent<MarkerListener>();
  Animated(object, "g.controller.json");
  // Eight frames make 0.5 s, so both markers, at 0.1 and 0.2, have been passed.
  Frames(8, kDt);
  // Count takes a number, not a name: that marker calls nothing.
  EXPECT_EQ(listener->calls, std::vector<std::string>{"Say open"});
}

TEST_F(AnimatorTest, MarkerThatSwitchesTheObjectOffStopsTheStepAtOnce) {
  // Both markers share the time 0.1 and so fall into the same step, the second frame, which covers
  // 0.0625 to 0.125. They are taken in file order, SwitchOff first.
  Write("off.clip.json", R"({"length": 1, "markers": [{"time": 0.1, "operation": "SwitchOff"}, {"time": 0.1, "operation": "Ping"}]})");
  Graph("", R"({"name": "A", "clip": "off.clip.json"})");
  auto* object = SceneObject::Create("Pin");
  auto* listener = object->AddComponent<MarkerListener>();
  Animated(object, "g.controller.json");
  // Runs two frames more than needed, which also shows that the skipped Ping is not made up for
  // later.
  Frames(4, kDt);
  EXPECT_EQ(listener->calls, std::vector<std::string>{"SwitchOff"});
  EXPECT_FALSE(object->activeSelf());
}

constexpr const char* kGoParameter = R"({"name": "go", "type": "trigger"})";

TEST_F(AnimatorTest, TriggerSetDuringACrossFadeWaitsAndTheLeftStateExitsWhenTheFadeEnds) {
  // The fade from A to B lasts 0.5 s and B returns to A without a fade. Neither transition names
  // an interruption, so nothing may cut the running fade short.
  Graph(kGoParameter, R"(
      {"name": "A", "behaviours": [{"type": "Recording"}],
       "transitions": [{"to": "B", "conditions": [{"parameter": "go", "mode": "If"}], "duration": 0.5}]},
      {"name": "B", "behaviours": [{"type": "Recording"}],
       "transitions": [{"to": "A", "conditions": [{"parameter": "go", "mode": "If"}]}]})");
  auto* animator = Animated(SceneObject::Create("X"), "g.controller.json");
  Frames(1, kDt);
  EXPECT_EQ(Events(), std::vector<std::string>{"enter A"});
  animator->SetTrigger("go");
  // This frame takes the transition and starts the fade at zero. The eight frames of 1/16 s that
  // the fade needs are counted from the next one.
  Frames(1, kDt);
  EXPECT_EQ(State(animator), "B");
  EXPECT_TRUE(animator->IsInTransition(0));
  EXPECT_EQ(animator->GetPreviousAnimatorStateInfo(0).name, "A");
  EXPECT_FALSE(animator->IsTriggerSet("go")) << "taking the transition consumed the trigger";
  animator->SetTrigger("go");
  // Seven of the eight frames: the fade stands at 0.4375 of 0.5 s.
  Frames(7, kDt);
  EXPECT_EQ(Events(), (std::vector<std::string>{"enter A", "enter B"})) << "A still fades out";
  EXPECT_TRUE(animator->IsTriggerSet("go")) << "no transition may be tried during this fade";
  Frames(1, kDt);  // 8 frames of 1/16 s: the fade is over
  // Several things happen within this one frame. The fade ends and A is told it was left; then the
  // waiting trigger is taken by B's transition, which has no duration, so B exits before A is
  // entered again.
  EXPECT_EQ(Events(), (std::vector<std::string>{"enter A", "enter B", "exit A", "exit B", "enter A"}));
  EXPECT_EQ(State(animator), "A");
  EXPECT_FALSE(animator->IsTriggerSet("go"));
  // Had the trigger outlived its transition, A would leave for B again in these frames and add
  // events.
  Frames(5, kDt);
  EXPECT_EQ(Events().size(), 5u) << "one trigger, one transition";
}

// One frame is enough: the probe sets the trigger in Update, the animator takes the transition,
// and LateUpdate reads B. If animators stepped before Update or after LateUpdate, the probe would
// not see B in this frame.
TEST_F(AnimatorTest, StepsBetweenUpdateAndLateUpdate) {
  Graph(kGoParameter, R"({"name": "A", "transitions": [{"to": "B", "conditions": [{"parameter": "go", "mode": "If"}]}]},
                         {"name": "B"})");
  auto* object = SceneObject::Create("X");
  auto* animator = Animated(object, "g.controller.json");
  auto* probe = object->AddComponent<PhaseProbe>();
  probe->animator = animator;
  Frames(1, kDt);
  EXPECT_EQ(probe->seenInLateUpdate, "B");
}

// The three flags are the values given to the bool parameters of the same names; expected is the
// state the animator ends in.
struct OrderCase {
  const char* name;
  bool first, second, any;
  const char* expected;
};
void PrintTo(const OrderCase& c, std::ostream* os) { *os << c.name; }


class TransitionOrder : public AnimatorTest, public ::testing::WithParamInterface<OrderCase> {};

TEST_P(TransitionOrder, AnyStateFirstThenTheStatesOwnInListOrder) {
  // The three bools each open one transition out of Start, so setting several at once shows which
  // is tried first. D must not lead to itself: its bool stays true, so otherwise the any-state
  // transition would be allowed again on arrival.
  Graph(R"({"name": "first", "type": "bool"}, {"name": "second", "type": "bool"}, {"name": "any", "type": "bool"})",
        R"({"name": "Start", "transitions": [
              {"to": "B", "conditions": [{"parameter": "first", "mode": "If"}]},
              {"to": "C", "conditions": [{"parameter": "second", "mode": "If"}]}]},
           {"name": "B"}, {"name": "C"}, {"name": "D"})",
        R"([{"to": "D", "conditions": [{"parameter": "any", "mode": "If"}], "canTransitionToSelf": false}])");
  auto* animator = Animated(SceneObject::Create("X"), "g.controller.json");
  // Set before the first frame, so the very first choice already sees all three values.
  animator->SetBool("first", GetParam().first);
  animator->SetBool("second", GetParam().second);
  animator->SetBool("any", GetParam().any);
  Frames(3, kDt);
  EXPECT_EQ(State(animator), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Graphs, TransitionOrder,
                         ::testing::Values(OrderCase{"AnyStateBeforeTheStates", true, true, true, "D"},
                                           OrderCase{"FirstInListWins", true, true, false, "B"},
                                           OrderCase{"LaterWhenEarlierNotAllowed", false, true, false, "C"},
                                           OrderCase{"NoneAllowedStays", false, false, false, "Start"}),
                         [](const auto& info) { return std::string(info.param.name); });

// For a one-shot state, having passed the exit time is enough from then on. For a looping state
// the point has to be crossed in the current step, so a condition that comes true too late waits
// for the next repeat. Both clips last 1 s, which makes normalized time and seconds the same
// number here.
TEST_F(AnimatorTest, ExitTimeOfAOneShotStateStaysAllowedButALoopingStateOffersItOncePerRepeat) {
  Write("one.clip.json", R"({"length": 1})");
  Write("loop.clip.json", R"({"length": 1, "loop": true})");
  Graph(R"({"name": "ready", "type": "bool"})", R"(
      {"name": "Once", "clip": "one.clip.json",
       "transitions": [{"to": "Loop", "exitTime": 0.75, "conditions": [{"parameter": "ready", "mode": "If"}]}]},
      {"name": "Loop", "clip": "loop.clip.json",
       "transitions": [{"to": "End", "exitTime": 0.5, "conditions": [{"parameter": "ready", "mode": "IfNot"}]}]},
      {"name": "End"})");
  auto* animator = Animated(SceneObject::Create("X"), "g.controller.json");
  Frames(20, kDt);  // 1.25 s into Once, past its exit time
  EXPECT_EQ(State(animator), "Once");
  animator->SetBool("ready", true);
  Frames(1, kDt);
  EXPECT_EQ(State(animator), "Loop") << "reached exit time plus a later condition still leaves";
  // Loop was entered at time 0 by the previous frame, so these four bring it to 0.25.
  Frames(4, kDt);  // 0.25 s into Loop
  // Loop leaves when "ready" is false, so from here on only the exit time holds it back.
  animator->SetBool("ready", false);
  Frames(3, kDt);  // 0.4375: the point 0.5 not yet passed
  EXPECT_EQ(State(animator), "Loop");
  Frames(1, kDt);  // 0.5
  EXPECT_EQ(State(animator), "End");

  // Starts at 0.5625, just past the point at 0.5, so the first repeat has nothing left to offer.
  animator->Play("Loop", 0, 0.5625f);  // past this repeat's point
  animator->SetBool("ready", false);
  Frames(6, kDt);  // 0.9375: the condition holds, but the point of this repeat has gone by
  EXPECT_EQ(State(animator), "Loop");
  // Read as a check on the test itself: 0.5625 plus six frames of 0.0625 is 0.9375, still within
  // the first repeat.
  EXPECT_NEAR(animator->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.9375f, 1e-5f);
  // Normalized time keeps counting across repeats: 0.9375 plus nine frames gives 1.5, which is the
  // point 0.5 of the second repeat.
  Frames(9, kDt);  // 1.5: the next repeat's point
  EXPECT_EQ(State(animator), "End");
}

TEST_F(AnimatorTest, LoopOfZeroLengthTransitionsEndsWithOneErrorLine) {
  // Neither transition has a condition, exit time or duration, so each state can leave the moment
  // it is entered and the chain would never end by itself.
  Graph("", R"({"name": "A", "transitions": [{"to": "B"}]}, {"name": "B", "transitions": [{"to": "A"}]})");
  auto* animator = Animated(SceneObject::Create("Spinner"), "g.controller.json");
  Frames(5, kDt);
  // Five frames run but one line is expected, so the message must not come back every frame. The
  // chain starts at A and alternates, so 16 changes, an even number, end at A again; the message
  // and the final state both name it.
  EXPECT_EQ(log_.Texts(), std::vector<std::string>{
                              "g.controller.json: layer 'Base': more than 16 state changes in one frame (at state 'A'); "
                              "a loop of transitions without duration?"});
  // All five frames were counted, so the loop neither hung nor stopped the engine.
  EXPECT_EQ(engine::Time::frameCount(), 5);
  EXPECT_EQ(State(animator), "A");
}

// One setting of 'interruption', the frames the cut to C then takes, and the behaviour events
// recorded up to that moment.
struct InterruptCase {
  const char* name;
  const char* interruption;
  int framesUntilCut;  // after the trigger is set
  std::vector<std::string> eventsAtCut;
};
void PrintTo(const InterruptCase& c, std::ostream* os) { *os << c.name; }


class Interruption : public AnimatorTest, public ::testing::WithParamInterface<InterruptCase> {};

// C can be reached from A, the source of the running fade, and from B, its destination. The
// setting decides which of the two lists may be tried while A fades to B. With "none" the trigger
// waits for the fade to end and B's own transition takes it.
TEST_P(Interruption, DecidesWhichTransitionsMayCutAFadeShort) {
  // The three clips hold fixed poses that are easy to tell apart: A at the origin, B at x = 4, C
  // at y = 8. The position therefore shows directly how much of each state is in the blend.
  Write("a.clip.json", R"({"length": 1, "curves": [{"path": "", "property": "position", "keys": [{"time": 0, "value": [0, 0, 0]}]}]})");
  Write("b.clip.json", R"({"length": 1, "curves": [{"path": "", "property": "position", "keys": [{"time": 0, "value": [4, 0, 0]}]}]})");
  Write("c.clip.json", R"({"length": 1, "curves": [{"path": "", "property": "position", "keys": [{"time": 0, "value": [0, 8, 0]}]}]})");
  Graph(R"({"name": "go", "type": "trigger"}, {"name": "cut", "type": "trigger"})",
        std::string(R"({"name": "A", "clip": "a.clip.json", "behaviours": [{"type": "Recording"}],
            "transitions": [{"to": "B", "conditions": [{"parameter": "go", "mode": "If"}], "duration": 0.5,
                             "interruption": ")") + GetParam().interruption + R"("},
                            {"to": "C", "conditions": [{"parameter": "cut", "mode": "If"}], "duration": 0.25}]},
          {"name": "B", "clip": "b.clip.json", "behaviours": [{"type": "Recording"}],
           "transitions": [{"to": "C", "conditions": [{"parameter": "cut", "mode": "If"}], "duration": 0.25}]},
          {"name": "C", "clip": "c.clip.json", "behaviours": [{"type": "Recording"}]})");
  auto* object = SceneObject::Create("X");
  auto* animator = Animated(object, "g.controller.json");
  animator->SetTrigger("go");
  Frames(5, kDt);  // the fade A -> B, taken in the first frame, is half-way
  // The first frame starts the fade and four more advance it by 0.25 of its 0.5 s, so x is half of
  // B's 4.
  EXPECT_NEAR(object->transform().localPosition.x, 2.0f, 1e-4f);
  animator->SetTrigger("cut");
  int frames = 0;
  // The limit of 20 frames ends the loop if the cut never comes; the count below then fails
  // instead of the test hanging.
  while (State(animator) != "C" && frames < 20) {
    Frames(1, kDt);
    ++frames;
  }
  EXPECT_EQ(frames, GetParam().framesUntilCut);
  EXPECT_EQ(Events(), GetParam().eventsAtCut);
  // The new fade starts from where the pose was, not from a jump.
  const glm::vec3 p = object->transform().localPosition;
  // x still carries the old blend and y shows nothing of C yet, as the new fade stands at zero in
  // the frame that takes it.
  EXPECT_GT(p.x, 0.5f);
  EXPECT_LT(p.y, 0.01f);
  // Four frames of 1/16 s are the whole 0.25 s of the new fade, so only C's pose is left.
  Frames(4, kDt);
  EXPECT_NEAR(object->transform().localPosition.y, 8.0f, 1e-4f);
  EXPECT_NEAR(object->transform().localPosition.x, 0.0f, 1e-4f);
}

// With "none", half of the 0.5 s fade is left, which is four frames. B has no exit event there
// because it is still fading out towards C. A cut, in contrast, ends both states of the running
// fade at once, so A and B are told to exit before C is entered, and it takes a single frame.
INSTANTIATE_TEST_SUITE_P(
    Fades, Interruption,
    ::testing::Values(InterruptCase{"NoneWaitsForTheFade", "none", 4, {"enter A", "enter B", "exit A", "enter C"}},
                      InterruptCase{"DestinationCutsIn", "destination", 1,
                                    {"enter A", "enter B", "exit A", "exit B", "enter C"}},
                      InterruptCase{"SourceCutsIn", "source", 1, {"enter A", "enter B", "exit A", "exit B", "enter C"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AnimatorTest, DisablingPausesAndReEnablingRestartsFromTheDefaultStateWithTriggersCleared) {
  Write("grow.clip.json", R"({"length": 1, "curves": [{"path": "", "property": "scale", "keys": [
      {"time": 0, "value": [0, 0, 0]}, {"time": 1, "value": [1, 1, 1]}]}]})");
  // With one key at 0 and no 'length' the clip has length 0 and acts as a fixed pose that hides
  // the object.
  Write("hidden.clip.json", R"({"curves": [{"path": "", "property": "scale", "keys": [{"time": 0, "value": [0, 0, 0]}]}]})");
  Graph(R"({"name": "go", "type": "trigger"}, {"name": "keep", "type": "bool"}, {"name": "other", "type": "trigger"})",
        R"({"name": "Hidden", "clip": "hidden.clip.json", "behaviours": [{"type": "Recording"}],
            "transitions": [{"to": "Grow", "conditions": [{"parameter": "go", "mode": "If"}]}]},
           {"name": "Grow", "clip": "grow.clip.json", "behaviours": [{"type": "Recording"}]})");
  auto* object = SceneObject::Create("Button");
  auto* animator = Animated(object, "g.controller.json");
  animator->SetTrigger("go");
  // The first frame moves from Hidden to Grow at time 0 and the other three advance it: 3 * 0.0625
  // = 0.1875, which is also the scale.
  Frames(4, kDt);
  EXPECT_EQ(State(animator), "Grow");
  EXPECT_NEAR(object->transform().localScale.x, 0.1875f, 1e-4f);

  object->SetActive(false);
  // Frames pass while the object is off, and none of that time may reach the animator.
  Frames(8, kDt);
  animator->SetBool("keep", true);
  animator->SetTrigger("other");
  EXPECT_NEAR(object->transform().localScale.x, 0.1875f, 1e-4f) << "paused";
  // Exact comparison works because 0.1875 is 3/16, which binary floating point holds without
  // rounding.
  EXPECT_EQ(animator->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.1875f);

  // No frame runs between this and the checks below: the restart and the pose of Hidden must be
  // there at once, or the object would show for a moment at its old size.
  object->SetActive(true);
  EXPECT_EQ(State(animator), "Hidden");
  EXPECT_FLOAT_EQ(object->transform().localScale.x, 0.0f) << "the default state's pose shows at once";
  // A trigger set while the animator was off is dropped on restart, unlike the bool, which keeps
  // its new value.
  EXPECT_FALSE(animator->IsTriggerSet("other"));
  EXPECT_TRUE(animator->GetBool("keep")) << "values set while disabled survive the restart";
  Frames(1, kDt);
  EXPECT_EQ(Events(), (std::vector<std::string>{"enter Hidden", "exit Hidden", "enter Grow", "enter Hidden"}))
      << "the abandoned state is not told it was left";
  // The component's own switch does the same.
  animator->SetTrigger("go");
  // Moves on to Grow and gives it a little size, so that the return to Hidden below is a real
  // change.
  Frames(2, kDt);
  animator->SetEnabled(false);
  animator->SetEnabled(true);
  EXPECT_EQ(State(animator), "Hidden");
  EXPECT_FLOAT_EQ(object->transform().localScale.x, 0.0f);
}

// A controller that loads without error but cannot be set up on this object, and the one line that
// says why, after the file name.
struct InertCase {
  const char* name;
  const char* states;
  const char* expected;
};
void PrintTo(const InertCase& c, std::ostream* os) { *os << c.name; }


class InertAnimators : public AnimatorTest, public ::testing::WithParamInterface<InertCase> {};

// The faults here need the scene object or the behaviour registry to be found, so the controller
// file itself loads as valid. The animator then goes inert as a whole: it logs once, accepts calls
// silently and applies none of its curves.
TEST_P(InertAnimators, LogOneLineAndMoveNothing) {
  // The first curve is good and would move the object to (5, 5, 5); only the second has a bad
  // path. The position check below shows that one bad curve keeps the good ones from being applied
  // too.
  Write("icon.clip.json", R"({"length": 1, "curves": [
      {"path": "", "property": "position", "keys": [{"time": 0, "value": [5, 5, 5]}]},
      {"path": "Missing/Icon", "property": "scale", "keys": [{"time": 0, "value": [0, 0, 0]}]}]})");
  Write("tint.clip.json", R"({"length": 1, "curves": [{"path": "Plain", "property": "color", "keys": [{"time": 0, "value": [1, 0, 0]}]}]})");
  Graph(kGoParameter, GetParam().states);
  auto* object = SceneObject::Create("Button");
  SceneObject::Create("Plain", object);
  auto* animator = Animated(object, "g.controller.json");
  // Both calls must stay silent: any line of their own would break the comparison of the whole log
  // at the end.
  animator->SetTrigger("go");
  animator->Play("A");
  Frames(10, kDt);
  EXPECT_TRUE(animator->isInert());
  // 'go' is declared in the file, yet an inert animator reports no parameters.
  EXPECT_FALSE(animator->HasParameter("go"));
  EXPECT_FALSE(animator->GetCurrentAnimatorStateInfo(0).valid);
  EXPECT_EQ(object->transform().localPosition, glm::vec3(0.0f));
  EXPECT_EQ(log_.Texts(), std::vector<std::string>{std::string("g.controller.json: ") + GetParam().expected});
}

// The messages name layer, state and then clip and curve or behaviour, counted from 1. In
// UnknownBehaviour the first entry is good, so "behaviour 2" is blamed. The misspelt 'tga' and the
// numeric tag are the faults under test and must stay as they are.
INSTANTIATE_TEST_SUITE_P(
    Faults, InertAnimators,
    ::testing::Values(
        InertCase{"PathNamesNoObject", R"({"name": "A", "clip": "icon.clip.json"})",
                  "layer 'Base': state 'A': clip 'icon.clip.json': curve 2: path 'Missing/Icon' names no object below 'Button'"},
        InertCase{"ColourWithoutColourComponent", R"({"name": "A", "clip": "tint.clip.json"})",
                  "layer 'Base': state 'A': clip 'tint.clip.json': curve 1: color: object 'Plain' has no component with a "
                  "colour (an image or a canvas group)"},
        InertCase{"UnknownBehaviour", R"({"name": "A", "behaviours": [{"type": "Recording"}, {"type": "Nope"}]})",
                  "layer 'Base': state 'A': behaviour 2: unknown behaviour type 'Nope'"},
        InertCase{"BehaviourFieldUnknown", R"({"name": "A", "behaviours": [{"type": "Recording", "tga": "x"}]})",
                  "layer 'Base': state 'A': behaviour 1: behaviour 'Recording' has no field 'tga'"},
        InertCase{"BehaviourFieldOfWrongType", R"({"name": "A", "behaviours": [{"type": "Recording", "tag": 3}]})",
                  "layer 'Base': state 'A': behaviour 1: behaviour 'Recording': field 'tag': expected a string"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AnimatorTest, FaultyControllerFileLeavesTheAnimatorInertWithoutFurtherLines) {
  Write("g.controller.json", "{not json");
  auto* object = SceneObject::Create("Button");
  auto* animator = Animated(object, "g.controller.json");
  // The one expected line comes from loading the file. On a working animator an unknown parameter
  // name would log a line of its own; here it must not.
  animator->SetTrigger("activate");
  Frames(3, kDt);
  EXPECT_TRUE(animator->isInert());
  EXPECT_EQ(log_.Texts(), std::vector<std::string>{"g.controller.json: not valid JSON"});
}

TEST_F(AnimatorTest, PlayJumpsAndStateInfoNamesTheState) {
  Write("two.clip.json", R"({"length": 2})");
  // Both layers have states of the same names, so that lookups by layer and full path can be told
  // apart. The tags show which layer's behaviour spoke.
  Write("g.controller.json", R"({"layers": [
      {"name": "Base", "states": [{"name": "Idle"}, {"name": "Wave", "clip": "two.clip.json", "speed": 0.5,
                                   "behaviours": [{"type": "Recording", "tag": "base"}]}]},
      {"name": "Top", "weight": 0, "states": [{"name": "Idle"}, {"name": "Wave", "clip": "two.clip.json",
                                   "behaviours": [{"type": "Recording", "tag": "top"}]}]}]})");
  auto* animator = Animated(SceneObject::Create("X"), "g.controller.json");
  Frames(1, kDt);
  // Takes effect at once: the state is read right below without running a frame.
  animator->Play("Wave", 0, 0.25f);
  AnimatorStateInfo info = animator->GetCurrentAnimatorStateInfo(0);
  // A name matches with or without its layer, but a full path of another layer does not.
  EXPECT_TRUE(info.IsName("Wave"));
  EXPECT_TRUE(info.IsName("Base.Wave"));
  EXPECT_FALSE(info.IsName("Top.Wave"));
  EXPECT_EQ(info.shortNameHash, Animator::StringToHash("Wave"));
  EXPECT_EQ(info.fullPathHash, Animator::StringToHash("Base.Wave"));
  EXPECT_NE(info.shortNameHash, info.fullPathHash);
  // The length is the clip's own; the state's speed of 0.5 does not stretch it.
  EXPECT_FLOAT_EQ(info.length, 2.0f);
  EXPECT_FLOAT_EQ(info.normalizedTime, 0.25f);
  // One second at speed 0.5 covers 0.5 s of a 2 s clip, a quarter, which takes 0.25 to 0.5.
  Frames(16, kDt);  // 1 s at half speed: a quarter more
  EXPECT_NEAR(animator->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.5f, 1e-5f);

  // Layer -1 plays the state on both layers here. Layer 0 is already in Wave, and playing it again
  // counts as leaving and entering anew.
  animator->Play("Wave", -1);
  // The upper layer's behaviour is told of its state although the layer's weight is 0 and adds
  // nothing to the pose.
  EXPECT_EQ(Events(), (std::vector<std::string>{"enter Wave base", "exit Wave base", "enter Wave base", "enter Wave L1 top"}));
  EXPECT_EQ(animator->GetCurrentAnimatorStateInfo(1).fullPath, "Top.Wave");
  EXPECT_EQ(animator->GetLayerIndex("Top"), 1);
  EXPECT_FLOAT_EQ(animator->GetLayerWeight(1), 0.0f);

  // An unknown state or parameter name is answered with one log line that names the object; the
  // animator goes on working.
  animator->Play("Run");
  EXPECT_EQ(log_.Texts(), std::vector<std::string>{"Animator 'X': no state 'Run' on layer 0"});
  animator->SetBool("missing", true);
  EXPECT_EQ(log_.Texts().back(), "Animator 'X': no parameter 'missing'");
}

TEST_F(AnimatorTest, ParametersKeepTheirKindAndDefaults) {
  // The conditions of a transition must all hold. NotEqual 6 is there for the way back: once i is
  // 6, the other two conditions still hold in A, and without it A and B would keep changing places
  // within one frame.
  Graph(R"({"name": "t", "type": "trigger"}, {"name": "b", "type": "bool", "default": true},
           {"name": "i", "type": "int", "default": 4}, {"name": "f", "type": "float", "default": 1.5})",
        R"({"name": "A", "transitions": [
              {"to": "B", "conditions": [{"parameter": "i", "mode": "Greater", "threshold": 4},
                                         {"parameter": "f", "mode": "Less", "threshold": 1},
                                         {"parameter": "i", "mode": "NotEqual", "threshold": 6}]}]},
           {"name": "B", "transitions": [{"to": "A", "conditions": [{"parameter": "i", "mode": "Equals", "threshold": 6}]}]})");
  auto* animator = Animated(SceneObject::Create("X"), "g.controller.json");
  // Defaults can be read before any frame has run.
  EXPECT_TRUE(animator->GetBool("b"));
  EXPECT_EQ(animator->GetInteger("i"), 4);
  EXPECT_FLOAT_EQ(animator->GetFloat("f"), 1.5f);
  EXPECT_TRUE(animator->HasParameter("t"));
  // With i = 5 and f = 0.5 all three conditions hold: 5 > 4, 0.5 < 1 and 5 is not 6.
  animator->SetInteger("i", 5);
  animator->SetFloat("f", 0.5f);
  Frames(1, kDt);
  EXPECT_EQ(State(animator), "B");
  animator->SetInteger("i", 6);
  Frames(1, kDt);
  EXPECT_EQ(State(animator), "A");
  EXPECT_EQ(log_.Texts(), std::vector<std::string>{});
  // Parameters are not converted between kinds. The call logs one line and i keeps its value of 6.
  animator->SetFloat("i", 1.0f);
  EXPECT_EQ(log_.Texts(), std::vector<std::string>{"Animator 'X': parameter 'i' is not a float"});
  EXPECT_EQ(animator->GetInteger("i"), 6);
}

TEST_F(AnimatorTest, SecondLayerBlendsOverTheFirstByItsWeight) {
  // The lower layer animates position and scale, the upper one position alone, so the scale shows
  // what happens to a property that the upper layer leaves out.
  Write("low.clip.json", R"({"curves": [{"path": "", "property": "position", "keys": [{"time": 0, "value": [1, 0, 0]}]},
                                        {"path": "", "property": "scale", "keys": [{"time": 0, "value": [2, 2, 2]}]}]})");
  Write("high.clip.json", R"({"curves": [{"path": "", "property": "position", "keys": [{"time": 0, "value": [3, 4, 0]}]}]})");
  Write("g.controller.json", R"({"layers": [
      {"name": "Base", "states": [{"name": "Low", "clip": "low.clip.json"}]},
      {"name": "Over", "weight": 0.5, "states": [{"name": "High", "clip": "high.clip.json"}]}]})");
  auto* object = SceneObject::Create("X");
  auto* animator = Animated(object, "g.controller.json");
  Frames(1, kDt);
  // Half-way between the layers: x is 1 + (3 - 1) * 0.5 = 2, and y is 0 + (4 - 0) * 0.5 = 2.
  EXPECT_NEAR(object->transform().localPosition.x, 2.0f, 1e-5f);
  EXPECT_NEAR(object->transform().localPosition.y, 2.0f, 1e-5f);
  EXPECT_FLOAT_EQ(object->transform().localScale.z, 2.0f) << "what the upper layer does not animate stays the lower's";
  // At full weight the upper layer replaces the lower one where both animate, so x becomes 3.
  animator->SetLayerWeight(1, 1.0f);
  Frames(1, kDt);
  EXPECT_NEAR(object->transform().localPosition.x, 3.0f, 1e-5f);
}

TEST_F(AnimatorTest, BehaviourThatDestroysTheObjectEndsTheStepSafely) {
  // The order of B's behaviours matters: the destroying one comes first, so the recording one
  // shows whether the step went on afterwards.
  Graph(kGoParameter, R"({"name": "A", "transitions": [{"to": "B", "conditions": [{"parameter": "go", "mode": "If"}]}]},
                         {"name": "B", "behaviours": [{"type": "Destroying"}, {"type": "Recording"}]})");
  auto* object = SceneObject::Create("Doomed");
  // The raw pointer must not be used once the object is destroyed; the Ref turns false then and
  // can still be asked.
  engine::Ref<SceneObject> ref(object);
  Animated(object, "g.controller.json")->SetTrigger("go");
  Frames(3, kDt);
  EXPECT_FALSE(ref);
  EXPECT_TRUE(Events().empty()) << "the second behaviour belonged to the destroyed animator";
}

TEST_F(AnimatorTest, SceneFilesNameTheControllerAsAnAsset) {
  Write("animations/Grow.clip.json", R"({"length": 1, "curves": [{"path": "Face", "property": "scale", "keys": [
      {"time": 0, "value": [0, 0, 0]}, {"time": 1, "value": [1, 1, 1]}]}]})");
  Write("animations/Grow.controller.json", R"({"layers": [{"name": "Base", "states": [
      {"name": "Grow", "clip": "animations/Grow.clip.json"}]}]})");
  // The asset path is relative to the assets folder, like the clip path inside the controller. The
  // child "Face" comes from the same scene file, and the animator's curve must find it.
  const std::string scene = R"({"objects": [{"name": "Pin", "components": [
      {"type": "Animator", "controller": {"asset": "animations/Grow.controller.json"}, "speed": 2}],
      "children": [{"name": "Face"}]}]})";
  engine::SceneManager::AddSourceProvider([&](const std::string& name) -> std::optional<engine::SceneSource> {
    // Answers for the one scene of this test and passes on every other name.
    if (name != "Pins") return std::nullopt;
    return engine::SceneSource{"scenes/Pins.scene.json", scene};
  });
  std::string error;
  ASSERT_TRUE(engine::SceneManager::LoadSceneNow("Pins", engine::LoadSceneMode::Single, &error)) << error;
  // 4 * 0.0625 s * 2 = 0.5 s of a 1 s clip that grows from 0 to 1, so the scale is 0.5.
  Frames(4, kDt);  // 0.25 s at double speed
  auto* face = SceneObject::Find("Face");
  ASSERT_NE(face, nullptr);
  EXPECT_NEAR(face->transform().localScale.x, 0.5f, 1e-4f);
  EXPECT_EQ(Errors(), 0u);
}

}  // namespace
