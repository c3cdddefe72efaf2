// Transform, animation and state actions.

#include "KitTestHost.h"
#include "animation/Animation.h"
#include "animation/Animator.h"
#include "engine/Camera.h"
#include "kit/ActivateAction.h"
#include "kit/BillboardAction.h"
#include "kit/DetachAction.h"
#include "kit/MoveToAction.h"
#include "kit/PlayAnimationAction.h"
#include "kit/PlayAnimatorStateAction.h"
#include "kit/ResetAction.h"
#include "kit/ScaleAction.h"
#include "kit/ScaleToAction.h"
#include "kit/SetAnimatorRandomParameterAction.h"
#include "kit/SmoothFollowAction.h"
#include "kit/ToggleStateAction.h"

#include <clocale>
#include <cmath>
#include <limits>

namespace kittest {
namespace {

// Checks how actions that move, scale, turn, detach, animate or switch scene objects behave from
// set-up to reset. Most tests build an object, fill the action's public fields, then execute it
// and step frames so that delays and tweens can pass. Where a test runs a first frame or calls
// EnsureSetUp, the fields come before it, because set-up checks them, fills in defaults and
// records start values. Results are read back from the scene, the log or the broadcasts gathered
// by the base fixture, with a frame taken as 0.1 s.
class ActionsTest : public KitTest {
 protected:
  engine::SceneObject* Cube(const std::string& name, glm::vec3 at = glm::vec3(0.0f)) {
    auto* o = engine::SceneObject::Create(name);
    o->transform().SetPosition(at);
    return o;
  }
  // A state machine with the states "Take 001" and "Open" and parameters of every kind.
  engine::Animator* AnimatorOn(engine::SceneObject* o) {
    // The controller lists no transitions, so a change away from Idle, the state the tests expect
    // at the start, has to come from the action under test.
    Write("animations/Box.controller.json", R"({"parameters": [
        {"name": "Lit", "type": "bool"}, {"name": "Count", "type": "int"}, {"name": "Speed", "type": "float"}],
      "layers": [{"name": "Base", "states": [{"name": "Idle"}, {"name": "Take 001"}, {"name": "Open"}]}]})");
    auto* a = Add<engine::Animator>(o);
    a->controller = Load<engine::AnimatorController>("animations/Box.controller.json");
    return a;
  }
  // Tries each known name against the current state of layer 0. A state added to the controller
  // above must be added to this list as well, or it reads as "?".
  std::string StateOf(engine::Animator* a) {
    const auto info = a->GetCurrentAnimatorStateInfo(0);
    for (const char* s : {"Idle", "Take 001", "Open"}) {
      if (info.IsName(s)) return s;
    }
    return "?";
  }
};

// Three positions tell the cases apart: 5 at the first frame, 7 just before the move, and the
// target. Reset must give 5, so the start is recorded once at set-up and not again at each
// execution.
TEST_F(ActionsTest, InstantMoveResetsToTheFirstFramePositionNotTheOneBefore) {
  auto* o = Cube("Box", {5, 0, 0});
  auto* move = Add<MoveToAction>(o);
  move->targetPosition = {0, 1, 0};
  // This frame runs the set-up that records (5, 0, 0); without it the recorded start would be the
  // later (7, 0, 0).
  Frames(1);
  o->transform().SetPosition({7, 0, 0});  // moved by something else after the first frame
  move->ValidateAndExecute();
  EXPECT_EQ(o->transform().position(), glm::vec3(0, 1, 0));
  move->Reset();
  EXPECT_EQ(o->transform().position(), glm::vec3(5, 0, 0));
}

TEST_F(ActionsTest, AnimatedMoveResetStopsTheTweenAndJumpsBack) {
  auto* o = Cube("Box");
  auto* move = Add<MoveToAction>(o);
  move->targetPosition = {2, 0, 0};
  move->isAnimated = true;
  move->animationTime = 1.0f;
  move->animationEaseType = tweening::EaseType::Linear;
  Frames(1);
  move->ValidateAndExecute();
  // Five frames are 0.5 s of a 1 s linear tween from 0 to 2, so x is 0.5 * 2 = 1. Another ease
  // type would give another value at this point.
  Frames(5);
  EXPECT_NEAR(o->transform().position().x, 1.0f, 1e-3f);
  move->Reset();
  EXPECT_EQ(o->transform().position(), glm::vec3(0.0f));
  // A tween that survived the reset would go on writing positions during these frames, so the
  // object has to stay put as well as jump back.
  Frames(3);
  EXPECT_EQ(o->transform().position(), glm::vec3(0.0f));
  EXPECT_EQ(tweening::Tweener::Count(), 0u);
}

// Set-up turns the fields into the tween's argument table. The table then stays fixed, which is
// why later changes to the fields don't reach it.
TEST_F(ActionsTest, TheTableIsBuiltAtTheFirstFrame) {
  auto* o = Cube("Box");
  auto* scale = Add<ScaleToAction>(o);
  scale->targetScale = {3, 3, 3};
  scale->isAnimated = true;
  scale->onCompleteEventString = "Grown";
  Frames(1);
  // Changed after set-up on purpose: the table must still hold 3 for x, not 9.
  scale->targetScale = {9, 9, 9};
  const auto& t = scale->tweenArgs();
  EXPECT_EQ(std::get<float>(*t.Find("x")), 3.0f);
  // Neither the duration nor the ease type is set in this test, so these two lines pin the
  // defaults: 1 second and EaseInQuad.
  EXPECT_EQ(std::get<float>(*t.Find("time")), 1.0f);
  EXPECT_EQ(std::get<tweening::EaseType>(*t.Find("easetype")), tweening::EaseType::EaseInQuad);
  EXPECT_EQ(std::get<std::string>(*t.Find("oncomplete")), "OnCompleteTween");
  EXPECT_EQ(std::get<engine::Ref<engine::SceneObject>>(*t.Find("oncompletetarget")).Get(), o);
  EXPECT_EQ(std::get<std::string>(*t.Find("oncompleteparams")), "Grown");
}

// Both actions sit on the same carrier and tween the same other object, so a finished tween can't
// be told apart by object. The string passed along with the completion is what ties it to its
// action.
TEST_F(ActionsTest, CompletionBroadcastsOnlyTheMatchingActionsString) {
  auto* carrier = Cube("Carrier");
  auto* moved = Cube("Moved");
  auto* move = Add<MoveToAction>(carrier);
  move->targetObject = engine::Ref<engine::SceneObject>(moved);
  move->targetPosition = {1, 0, 0};
  move->isAnimated = true;
  move->animationTime = 0.3f;
  move->onCompleteEventString = "MoveDone";
  auto* scale = Add<ScaleToAction>(carrier);
  scale->targetObject = engine::Ref<engine::SceneObject>(moved);
  scale->targetScale = {2, 2, 2};
  scale->isAnimated = true;
  scale->animationTime = 3.0f;
  scale->onCompleteEventString = "ScaleDone";
  // Listening with false means without an argument, so the broadcast is noted as the bare name,
  // not in the form "Name(argument)".
  Listen("MoveDone", false);
  Listen("ScaleDone", false);
  Frames(1);
  move->ValidateAndExecute();
  scale->ValidateAndExecute();
  // After 0.5 s the 0.3 s move is over while the 3 s scale is still running, so only the first
  // string may have been heard.
  Frames(5);
  EXPECT_EQ(heard_, std::vector<std::string>{"MoveDone"});
  EXPECT_TRUE(log_.Contains("Complete string: MoveDone"));
  EXPECT_FALSE(log_.Contains("Complete string: ScaleDone"));
}

TEST_F(ActionsTest, NonFiniteTargetIsOneLineAndMovesNothing) {
  auto* o = Cube("Box", {1, 2, 3});
  auto* move = Add<MoveToAction>(o);
  // One bad component is enough to refuse the whole vector. If the NaN reached the transform, the
  // position would no longer compare equal to anything.
  move->targetPosition = {std::numeric_limits<float>::quiet_NaN(), 0, 0};
  Frames(1);
  move->ValidateAndExecute();
  EXPECT_EQ(o->transform().position(), glm::vec3(1, 2, 3));
  EXPECT_FALSE(move->IsActive);
  // Comparing the whole log, not searching it, also proves that set-up and the execution after it
  // don't both report the fault.
  EXPECT_EQ(log_.Texts(), std::vector<std::string>{
      "MoveToAction on 'Box': field 'targetPosition': not a finite vector; the action does nothing"});
}

TEST_F(ActionsTest, ScaleActionBlendsByCameraDistance) {
  auto* camObject = Cube("Cam");
  auto* cam = Add<engine::Camera>(camObject);
  auto* o = Cube("Box", {0, 0, 3});
  auto* s = Add<ScaleAction>(o);
  s->camera = engine::Ref<engine::Camera>(cam);
  s->minScale = glm::vec3(1.0f);
  s->maxScale = glm::vec3(3.0f);
  s->minDistance = 2.0f;
  s->maxDistance = 4.0f;
  s->everyFrame = true;
  // The camera is at the origin and the box 3 away, so the blend is (3 - 2) / (4 - 2) = 0.5 and
  // the scale 1 + 0.5 * (3 - 1) = 2.
  Frames(1);
  EXPECT_NEAR(s->Distance, 3.0f, 1e-5f);
  EXPECT_NEAR(o->transform().localScale.x, 2.0f, 1e-5f);
  // Distance 10 lies beyond maxDistance. Unclamped, the blend would be 4 and the scale 9; the
  // expected 3 shows that it stops at maxScale.
  o->transform().SetPosition({0, 0, 10});
  Frames(1);
  EXPECT_NEAR(o->transform().localScale.x, 3.0f, 1e-5f);

  // EnsureSetUp runs the set-up at once, so the missing camera is reported without stepping a
  // frame.
  auto* lonely = Add<ScaleAction>(Cube("Lonely"));
  lonely->EnsureSetUp();
  EXPECT_FALSE(lonely->IsActive);
  EXPECT_TRUE(log_.Contains("ScaleAction on 'Lonely': field 'camera': no camera given"));
}

TEST_F(ActionsTest, BillboardFollowsTheMainCameraAndSmoothFollowClosesIn) {
  // This has to come before the tagged camera is created below, since set-up would otherwise find
  // a main camera and the fault would not show.
  auto* none = Add<BillboardAction>(Cube("Sign0"));
  none->EnsureSetUp();
  EXPECT_TRUE(log_.Contains("BillboardAction: target transform undefined."));
  EXPECT_FALSE(none->IsActive);

  auto* camObject = Cube("Cam");
  camObject->tag = "MainCamera";
  Add<engine::Camera>(camObject);
  camObject->transform().SetRotation(engine::EulerToQuat({0, 30, 0}));
  auto* sign = Cube("Sign");
  auto* b = Add<BillboardAction>(sign);
  b->rotationOffset = {0, 10, 0};
  b->everyFrame = true;
  // The sign takes the camera's rotation with the offset on top: 30 + 10 = 40 degrees about y.
  Frames(1);
  EXPECT_NEAR(sign->transform().eulerAngles().y, 40.0f, 1e-3f);

  auto* follower = Cube("Dog");
  auto* target = Cube("Ball", {10, 0, 0});
  auto* f = Add<SmoothFollowAction>(follower);
  f->targetTransform = engine::Ref<engine::SceneObject>(target);
  f->damping = 5.0f;  // half the way per frame of 0.1 s
  f->everyFrame = true;
  // Each frame covers damping * time = 5 * 0.1 = 0.5 of the distance left: x goes from 0 to 5,
  // then to 7.5. It closes in without landing on the target after a fixed number of frames.
  Frames(2);
  EXPECT_NEAR(follower->transform().position().x, 7.5f, 1e-3f);
  auto* lost = Add<SmoothFollowAction>(Cube("Lost"));
  lost->EnsureSetUp();
  EXPECT_TRUE(log_.Contains("SmoothFollowAction: target transform undefined."));
}

// Detaching turns the local (0, 1, 0) under a parent at (1, 0, 0) into the world position (1, 1,
// 0), so nothing jumps. Reset only schedules the return, so the parent is still null right after
// the call.
TEST_F(ActionsTest, DetachKeepsTheWorldPoseAndItsResetLandsATenthOfASecondLater) {
  auto* holder = Cube("Hand", {1, 0, 0});
  auto* ball = engine::SceneObject::Create("Ball", holder);
  ball->transform().localPosition = {0, 1, 0};
  auto* d = Add<DetachAction>(ball);
  Frames(1);
  d->ValidateAndExecute();
  EXPECT_EQ(ball->parent(), nullptr);
  EXPECT_EQ(ball->transform().position(), glm::vec3(1, 1, 0));
  ball->transform().SetPosition({5, 5, 5});
  d->Reset();
  EXPECT_EQ(ball->parent(), nullptr);
  // The steps are 0.05 s and 0.06 s instead of whole frames, to fall on both sides of the 0.1 s
  // wait: 0.05 is too early, 0.11 is past it.
  engine::Engine::StepFrames(1, 0.05);
  EXPECT_EQ(ball->parent(), nullptr);
  engine::Engine::StepFrames(1, 0.06);
  EXPECT_EQ(ball->parent(), holder);
  // The saved local position comes back together with the parent, so the move to (5, 5, 5) made in
  // between is lost.
  EXPECT_EQ(ball->transform().localPosition, glm::vec3(0, 1, 0));
}

TEST_F(ActionsTest, ResetActionResetsItsListInOrder) {
  auto* o = Cube("Box");
  auto* a = Add<ProbeAction>(o);
  auto* b = Add<ProbeAction>(o);
  auto* r = Add<ResetAction>(o);
  // The empty reference stands in the middle so that b is reached only if the loop steps over it
  // and doesn't stop there.
  r->actions = {engine::Ref<ActionBase>(a), engine::Ref<ActionBase>(), engine::Ref<ActionBase>(b)};
  r->ValidateAndExecute();
  EXPECT_EQ(a->resets, 1);
  EXPECT_EQ(b->resets, 1);
}

TEST_F(ActionsTest, PlayAnimationPrefersTheStateMachineAndDefaultsToTake001) {
  Write("animations/Open.clip.json", R"({"length": 1, "curves": [
      {"path": "", "property": "position", "keys": [{"time": 0, "value": [0, 0, 0]}, {"time": 1, "value": [0, 2, 0]}]}]})");
  auto* both = Cube("Both");
  auto* player = Add<engine::Animation>(both);
  // With automatic playing off, a running clip player could only have been started by the action.
  player->playAutomatically = false;
  player->clip = Load<engine::AnimationClip>("animations/Open.clip.json");
  auto* animator = AnimatorOn(both);
  auto* play = Add<PlayAnimationAction>(both);
  play->delay = 0.2f;
  Frames(1);
  // Set-up fills in the state name because the test left it unset. The clip name stays empty,
  // since the clip player isn't used when a state machine is present.
  EXPECT_EQ(play->animatiorStateName, "Take 001");
  EXPECT_EQ(play->animationClipName, "");  // a state machine is there
  play->ValidateAndExecute();
  // One frame is 0.1 s of the 0.2 s delay, so the state must not have changed yet; the two frames
  // that follow take it past the delay.
  Frames(1);
  EXPECT_EQ(StateOf(animator), "Idle");
  Frames(2);
  EXPECT_EQ(StateOf(animator), "Take 001");
  EXPECT_TRUE(play->animationPlayed);
  EXPECT_FALSE(player->isPlaying());
}

TEST_F(ActionsTest, PlayAnimationWithOnlyAClipPlayerAndItsResetPose) {
  Write("animations/Open.clip.json", R"({"length": 1, "curves": [
      {"path": "", "property": "position", "keys": [{"time": 0, "value": [0, 0, 0]}, {"time": 1, "value": [0, 2, 0]}]}]})");
  auto* o = Cube("Chest");
  auto* player = Add<engine::Animation>(o);
  player->playAutomatically = false;
  player->clip = Load<engine::AnimationClip>("animations/Open.clip.json");
  auto* play = Add<PlayAnimationAction>(o);
  Frames(1);
  // With no state machine on the object, set-up takes the name from the clip assigned to the
  // player.
  EXPECT_EQ(play->animationClipName, "Open");
  play->ValidateAndExecute();
  // At 0.6 s the 1 s clip has lifted the object well above 0.5 on its way from 0 to 2 and is still
  // playing.
  Frames(6);
  EXPECT_TRUE(player->IsPlaying("Open"));
  EXPECT_GT(o->transform().localPosition.y, 0.5f);
  play->Reset();
  EXPECT_FALSE(player->isPlaying());
  // Stopping alone would leave the object hanging halfway. Reset also puts it back into the pose
  // of the clip's start.
  EXPECT_NEAR(o->transform().localPosition.y, 0.0f, 1e-5f);

  // A pending play is cancelled by the reset.
  play->ValidateAndExecute();
  play->delay = 0.0f;
  play->Reset();
  Frames(3);
  EXPECT_FALSE(player->isPlaying());

  auto* bare = Add<PlayAnimationAction>(Cube("Bare"));
  bare->EnsureSetUp();
  EXPECT_FALSE(bare->IsActive);
  EXPECT_TRUE(log_.Contains(
      "PlayAnimationAction on 'Bare': field 'animationComponent': no clip player or state machine given or found"));
}

// Values are typed as text, so parsing must accept a decimal point and refuse a decimal comma
// under every locale. The first half runs under a comma locale if one is installed, the second
// under the restored one.
TEST_F(ActionsTest, AnimatorValuesReadTheSameWhateverTheDeviceLanguage) {
  auto* o = Cube("Box");
  auto* animator = AnimatorOn(o);
  auto* act = Add<PlayAnimatorStateAction>(o);
  act->animatorStateName = "Open";
  act->setInitialStateWithValues = true;
  // Each record holds a kind, a parameter name, a value as text and an audio source, left empty
  // here. Letter case in a bool doesn't matter.
  act->values = {{AnimatorValueType::FloatValue, "Speed", "1.5", {}},
                 {AnimatorValueType::IntValue, "Count", "2.5", {}},
                 {AnimatorValueType::BoolValue, "Lit", "tRuE", {}},
                 {AnimatorValueType::Inactive, "Count", "9", {}}};
  // Copied into a string because the pointer from setlocale may be overwritten by the next call,
  // and the old name is needed to restore it.
  const std::string before = std::setlocale(LC_NUMERIC, nullptr);
  // A language that writes decimal commas, where the system has one.
  const bool comma = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") || std::setlocale(LC_NUMERIC, "fr_FR.UTF-8");
  Frames(1);
  // Starting at 7 shows that the 0 expected below is written by the action. 2.5 is not cut to 2,
  // and the inactive record doesn't write its 9.
  animator->SetInteger("Count", 7);
  act->ValidateAndExecute();
  // The locale belongs to the whole process, so it is put back before the checks and can't leak
  // into other tests.
  std::setlocale(LC_NUMERIC, before.c_str());
  EXPECT_EQ(animator->GetFloat("Speed"), 1.5f) << (comma ? "with a comma locale" : "");
  EXPECT_EQ(animator->GetInteger("Count"), 0);  // not a whole number
  EXPECT_TRUE(animator->GetBool("Lit"));
  EXPECT_EQ(StateOf(animator), "Open");  // at once, values or not

  // Each record fails in its own way: a comma in the number, a word that is no bool, and an
  // unknown parameter name. One failure must not stop the records after it, so three lines are
  // expected in list order.
  act->values = {{AnimatorValueType::FloatValue, "Speed", "1,5", {}},
                 {AnimatorValueType::BoolValue, "Lit", "yes", {}},
                 {AnimatorValueType::IntValue, "Cuont", "3", {}}};
  log_.Clear();
  act->ValidateAndExecute();
  EXPECT_EQ(animator->GetFloat("Speed"), 1.5f);
  EXPECT_EQ(log_.Texts(), (std::vector<std::string>{
      "PlayAnimatorStateAction on 'Box': parameter 'Speed': value '1,5' is not a decimal number; nothing set",
      "PlayAnimatorStateAction on 'Box': parameter 'Lit': value 'yes' is not True or False; nothing set",
      "PlayAnimatorStateAction on 'Box': parameter 'Cuont': the state machine of 'Box' has no such parameter; "
      "nothing set"}));
}

TEST_F(ActionsTest, PlayAnimatorStateWithoutValuesWaitsForItsDelay) {
  auto* o = Cube("Box");
  auto* animator = AnimatorOn(o);
  auto* act = Add<PlayAnimatorStateAction>(o);
  act->animatorStateName = "Open";
  act->delay = 0.3f;
  Frames(1);
  act->ValidateAndExecute();
  // 0.2 s is still inside the 0.3 s delay; two more frames make 0.4 s and bring the state.
  Frames(2);
  EXPECT_EQ(StateOf(animator), "Idle");
  Frames(2);
  EXPECT_EQ(StateOf(animator), "Open");
}

TEST_F(ActionsTest, RandomParameterSetsOneRecordAndPlaysItsSound) {
  auto* o = Cube("Box");
  auto* animator = AnimatorOn(o);
  auto* source = Add<engine::AudioSource>(o);
  source->clip = Load<engine::AudioClip>("sounds/Beep.wav");
  auto* act = Add<SetAnimatorRandomParameterAction>(o);
  act->randomParameters = {{AnimatorValueType::IntValue, "Count", "1", engine::Ref<engine::AudioSource>(source)},
                           {AnimatorValueType::IntValue, "Count", "2", engine::Ref<engine::AudioSource>(source)},
                           {AnimatorValueType::Inactive, "Count", "3", engine::Ref<engine::AudioSource>(source)}};
  Frames(1);
  // Counts how often each value came up, indexed by the value itself; index 0 stands for a draw of
  // the inactive record.
  int seen[4] = {0, 0, 0, 0};
  for (int i = 0; i < 60; ++i) {
    // Count is cleared before each draw, otherwise an inactive draw would show the value left by
    // the one before and be counted wrongly.
    animator->SetInteger("Count", 0);
    const size_t plays = source->plays().size();
    act->ValidateAndExecute();
    const int v = animator->GetInteger("Count");
    ++seen[v];
    EXPECT_EQ(source->plays().size(), plays + (v == 0 ? 0 : 1));  // an inactive record plays nothing
  }
  // If the three records are equally likely, one given record stays undrawn in 60 rounds with a
  // chance of (2/3)^60, about 3 in 10^11, so these checks practically never fail by luck.
  EXPECT_GT(seen[0], 0);
  EXPECT_GT(seen[1], 0);
  EXPECT_GT(seen[2], 0);
  EXPECT_EQ(seen[3], 0);
}

TEST_F(ActionsTest, ToggleTwiceRestoresEveryFlag) {
  auto* a = Cube("A");
  auto* b = Cube("B");
  // One object starts on and the other off, so a toggle that gave the whole list one common state
  // would be caught: on/off must become off/on and then on/off again.
  b->SetActive(false);
  auto* t = Add<ToggleStateAction>(Cube("Switch"));
  t->toggleObjects = {engine::Ref<engine::SceneObject>(a), engine::Ref<engine::SceneObject>(b)};
  t->ValidateAndExecute();
  EXPECT_FALSE(a->activeSelf());
  EXPECT_TRUE(b->activeSelf());
  t->ValidateAndExecute();
  EXPECT_TRUE(a->activeSelf());
  EXPECT_FALSE(b->activeSelf());
  EXPECT_EQ(log_.Count("ToggleStateAction::Execute()"), 2u);

  auto* empty = Add<ToggleStateAction>(Cube("Empty"));
  empty->EnsureSetUp();
  EXPECT_TRUE(log_.Contains("Toggle State Action: No objects to toggle defined!"));
  EXPECT_FALSE(empty->IsActive);
}

// A list of objects to switch on isn't enough for set-up to keep the action active; it still logs
// that nothing is defined. IsActive only governs the per-frame run, so a direct execution does its
// work all the same.
TEST_F(ActionsTest, ActivateWithOnlyObjectsToSwitchOnIsInactiveButStillRunsForEvents) {
  auto* a = Cube("A");
  a->SetActive(false);
  auto* act = Add<ActivateAction>(Cube("Switch"));
  act->activateObjects = {engine::Ref<engine::SceneObject>(a)};
  // Asks for a run each frame so that the object staying off proves the inactive action is left
  // out of the frame loop.
  act->everyFrame = true;
  Frames(1);
  EXPECT_TRUE(log_.Contains("Activate Actions: No objects to activate or deactivate defined!"));
  EXPECT_FALSE(act->IsActive);
  EXPECT_FALSE(a->activeSelf());
  act->ValidateAndExecute();
  EXPECT_TRUE(a->activeSelf());

  auto* b = Cube("B");
  auto* both = Add<ActivateAction>(Cube("Both"));
  // The same object is in both lists, so the result depends on the order: activation runs first
  // and deactivation has the last word. With both lists filled the action stays active.
  both->activateObjects = {engine::Ref<engine::SceneObject>(b)};
  both->deactivateObjects = {engine::Ref<engine::SceneObject>(b)};  // on, then off
  both->ValidateAndExecute();
  EXPECT_FALSE(b->activeSelf());
  EXPECT_TRUE(both->IsActive);
}

}  // namespace
}  // namespace kittest
