// The packaged button animator (assets/animations/WorldButton.controller.json) as the page buttons
// drive it, with stand-ins for the two behaviours the app attaches to its click and loading states.

#include "AnimationTestSupport.h"

#include "animation/StateMachineBehaviourRegistry.h"

#include <functional>

namespace {

using engine::Animator;
using engine::AnimatorStateInfo;
using engine::SceneObject;

// One frame at 60 per second, so the frame counts below read as time: 30 frames are half a second
// and 120 are two.
constexpr double kDt = 1.0 / 60.0;

// The behaviours are registered by type, so the tests hold no instance of them to ask. They count
// in these statics instead, which outlive a single test and are set back to zero in SetUp.
struct Finished {
  static inline int click = 0;
  static inline int loading = 0;
};

// Counts when its state is left, not when it is entered, so the number rises only once the click
// is over.
class ClickFinished : public engine::StateMachineBehaviour {
 public:
  void OnStateExit(Animator&, const AnimatorStateInfo&, int) override { ++Finished::click; }
};

// Counts exits as well. The tests below expect no count from the trip through LoadingLocal, from a
// failed load or from disabling the object.
class LoadingFinished : public engine::StateMachineBehaviour {
 public:
  void OnStateExit(Animator&, const AnimatorStateInfo&, int) override { ++Finished::loading; }
};

class WorldButtonController : public AnimationTest {
 protected:
  void SetUp() override {
    AnimationTest::SetUp();
    engine::Application::SetStreamingAssetsPath(CATALIVE_SOURCE_DIR "/assets");
    // Both behaviours are registered before Animated loads the controller that refers to them by
    // name.
    engine::StateMachineBehaviourRegistry::Register<ClickFinished>("ClickAnimationFinishedStateMachineBehavior");
    engine::StateMachineBehaviourRegistry::Register<LoadingFinished>("LoadingAnimationFinishedStateMachnieBeahviour");
    Finished::click = Finished::loading = 0;
    button_ = SceneObject::Create("WorldButton");
    animator_ = Animated(button_, "animations/WorldButton.controller.json");
    // A fatal failure in SetUp makes gtest skip the test body, so the tests can use the animator
    // without checking it again.
    ASSERT_FALSE(animator_->isInert());
  }
  void TearDown() override {
    // Makes an error-free run a condition of each test in this fixture, whatever else it checks.
    EXPECT_EQ(Errors(), 0u);
    AnimationTest::TearDown();
  }

  std::string State() const { return animator_->GetCurrentAnimatorStateInfo(0).name; }
  float Scale() const { return button_->transform().localScale.x; }
  // Steps until the state is reached or a second has passed.
  bool Reach(const std::string& state) {
    // The name alone isn't enough: the blend must be over too, so that the scale read afterwards
    // is that of the state itself. After 60 steps without success the result is false.
    return engine::Engine::StepUntil([&] { return State() == state && !animator_->IsInTransition(0); }, 60, kDt);
  }
  // The ASSERT ends only this helper. The calling test runs on with the failure recorded.
  void Show() {
    animator_->SetTrigger("activate");
    ASSERT_TRUE(Reach("Shown"));
  }
  void Loading() {
    animator_->SetBool("isLoading", true);
    ASSERT_TRUE(Reach("Loading"));
  }

  SceneObject* button_ = nullptr;
  Animator* animator_ = nullptr;
};

TEST_F(WorldButtonController, HasTheParametersTheButtonsSet) {
  for (const char* name : {"activate", "clicked", "hide", "isLoading", "local", "failed"})
    EXPECT_TRUE(animator_->HasParameter(name)) << name;
  EXPECT_EQ(State(), "Hidden");
  EXPECT_FLOAT_EQ(Scale(), 0.0f);
}

TEST_F(WorldButtonController, ActivateShowsTheButtonWithALittleOvershoot) {
  engine::Engine::StepFrames(30, kDt);
  EXPECT_EQ(State(), "Hidden") << "nothing shows before activate";
  EXPECT_FLOAT_EQ(Scale(), 0.0f);
  animator_->SetTrigger("activate");
  float largest = 0.0f;
  int frames = 0;
  // Steps one frame at a time instead of using Reach, because the largest scale on the way has to
  // be caught. The limit of 60 ends the loop if Shown never comes.
  while (State() != "Shown" && frames < 60) {
    engine::Engine::StepFrames(1, kDt);
    largest = std::max(largest, Scale());
    ++frames;
  }
  EXPECT_EQ(State(), "Shown");
  // 0.25 s is 15 frames, and the tolerance allows two frames either way.
  EXPECT_NEAR(frames * kDt, 0.25, 2 * kDt);
  EXPECT_GT(largest, 1.05f);
  EXPECT_LT(largest, 1.3f);
  EXPECT_FLOAT_EQ(Scale(), 1.0f);
  // A further second shows that the state doesn't leave Shown by itself.
  engine::Engine::StepFrames(60, kDt);
  EXPECT_EQ(State(), "Shown");
}

TEST_F(WorldButtonController, ClickRaisesClickFinishedOnceWhenTheClickEnds) {
  Show();
  animator_->SetTrigger("clicked");
  engine::Engine::StepFrames(1, kDt);
  EXPECT_EQ(State(), "Click");
  engine::Engine::StepFrames(20, kDt);  // a third of a second: still clicking
  // 21 frames after the trigger, 0.35 s, the exit must not have been reported yet.
  EXPECT_EQ(Finished::click, 0);
  EXPECT_GT(Scale(), 0.0f);
  ASSERT_TRUE(Reach("Hidden"));
  EXPECT_EQ(Finished::click, 1);
  EXPECT_FLOAT_EQ(Scale(), 0.0f);
  // Two more seconds would reveal a second report from the same click.
  engine::Engine::StepFrames(120, kDt);
  EXPECT_EQ(Finished::click, 1);
  EXPECT_EQ(Finished::loading, 0);
}

TEST_F(WorldButtonController, HideShrinksToHidden) {
  Show();
  animator_->SetTrigger("hide");
  ASSERT_TRUE(Reach("Hidden"));
  EXPECT_FLOAT_EQ(Scale(), 0.0f);
  // The counters only go up, so a sum of zero means that neither behaviour reported.
  EXPECT_EQ(Finished::click + Finished::loading, 0);
}

// A hide that reaches a button still waiting for its show delay is spent there; the later activate
// shows the button and it stays.
TEST_F(WorldButtonController, HideWhileHiddenDoesNotHideTheLaterShownButton) {
  animator_->SetTrigger("hide");
  // Lets the animator see the hide alone, before Show sets activate.
  engine::Engine::StepFrames(5, kDt);
  Show();
  engine::Engine::StepFrames(60, kDt);
  EXPECT_EQ(State(), "Shown");
}

TEST_F(WorldButtonController, LoadingThatEndsRaisesLoadingFinishedOnce) {
  Show();
  Loading();
  engine::Engine::StepFrames(120, kDt);  // the loading state loops while the flag holds
  EXPECT_EQ(State(), "Loading");
  animator_->SetTrigger("local");
  // The flag stays on during the local signal, so the animator has a loading loop to come back to.
  engine::Engine::StepFrames(2, kDt);
  EXPECT_EQ(State(), "LoadingLocal");
  engine::Engine::StepFrames(40, kDt);
  EXPECT_EQ(State(), "Loading") << "the local-copy signal returns to the loading loop";
  EXPECT_EQ(Finished::loading, 0);
  animator_->SetBool("isLoading", false);
  ASSERT_TRUE(Reach("Shown"));
  // The first and only report comes when the flag goes off, not from the earlier trip through
  // LoadingLocal.
  EXPECT_EQ(Finished::loading, 1);
  engine::Engine::StepFrames(120, kDt);
  EXPECT_EQ(Finished::loading, 1);
  EXPECT_EQ(Finished::click, 0);
  EXPECT_FLOAT_EQ(Scale(), 1.0f);
}

// The name also becomes part of the test's name, so it has to be unique and made of letters,
// digits or underscores.
struct FailCase {
  const char* name;
  // Runs the failure on a button that has just been put into its loading state.
  std::function<void(Animator&)> fail;
};
// gtest finds this overload and prints the case's name in its messages instead of the raw bytes of
// the struct.
void PrintTo(const FailCase& c, std::ostream* os) { *os << c.name; }


class FailedLoads : public WorldButtonController, public ::testing::WithParamInterface<FailCase> {};

TEST_P(FailedLoads, RaiseNoLoadingFinished) {
  Show();
  // Sets the flag without waiting as Loading() does, since each case decides how far the animator
  // gets before the failure.
  animator_->SetBool("isLoading", true);
  GetParam().fail(*animator_);
  engine::Engine::StepFrames(120, kDt);
  EXPECT_EQ(Finished::loading, 0);
  EXPECT_EQ(State(), "Shown");
  EXPECT_FLOAT_EQ(Scale(), 1.0f);
  // A trigger left set would still be waiting when the next load starts, and could end that one as
  // a failure.
  EXPECT_FALSE(animator_->IsTriggerSet("failed"));
  // The next load that completes is reported as usual.
  Loading();
  animator_->SetBool("isLoading", false);
  ASSERT_TRUE(Reach("Shown"));
  EXPECT_EQ(Finished::loading, 1);
}

// Sets the trigger and clears the flag with no frame between, so the next update sees both. The
// flag going off without the trigger would look like a load that ended normally.
void FailNow(Animator& a) {
  a.SetTrigger("failed");
  a.SetBool("isLoading", false);
}

// Each case fails the load at a different moment, from before the first update to the middle of
// the local signal, and all must give the same result. The last argument names the tests after
// their cases.
INSTANTIATE_TEST_SUITE_P(
    Button, FailedLoads,
    ::testing::Values(
        FailCase{"FailedThenOffInTheSameFrame",
                 [](Animator& a) {
                   // Waits until the fade into Loading is over, so the failure meets the settled
                   // loop.
                   engine::Engine::StepUntil([&] { return a.GetCurrentAnimatorStateInfo(0).IsName("Loading") &&
                                                          !a.IsInTransition(0); }, 60, kDt);
                   FailNow(a);
                 }},
        FailCase{"FailedThenOffFramesLater",
                 [](Animator& a) {
                   // Half a second in, the failure arrives while the flag stays on for ten more
                   // frames, so the trigger has to be handled without help from the flag.
                   engine::Engine::StepFrames(30, kDt);
                   a.SetTrigger("failed");
                   engine::Engine::StepFrames(10, kDt);
                   a.SetBool("isLoading", false);
                 }},
        FailCase{"FailedDuringTheFadeIntoLoading",
                 [](Animator& a) {
                   engine::Engine::StepFrames(2, kDt);
                   FailNow(a);
                 }},
        FailCase{"FailedBeforeTheAnimatorSawTheLoading", [](Animator& a) { FailNow(a); }},
        FailCase{"FailedDuringTheLocalCopySignal",
                 [](Animator& a) {
                   engine::Engine::StepFrames(20, kDt);
                   a.SetTrigger("local");
                   // Five frames after the trigger the local signal is under way; the test above
                   // finds LoadingLocal after two.
                   engine::Engine::StepFrames(5, kDt);
                   FailNow(a);
                 }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WorldButtonController, DisableAndEnableRestartFromHidden) {
  Show();
  button_->SetActive(false);
  engine::Engine::StepFrames(10, kDt);
  button_->SetActive(true);
  // Checked before any frame is stepped: enabling the object alone must bring back the first state
  // and its scale.
  EXPECT_EQ(State(), "Hidden");
  EXPECT_FLOAT_EQ(Scale(), 0.0f);
  engine::Engine::StepFrames(30, kDt);
  EXPECT_EQ(State(), "Hidden") << "the show waits for the next activate";
  Show();
}

// A page found again while its scenario loads: the button's loading flag is set again before its
// object comes back, and the load may end before the show delay's activate arrives.
TEST_F(WorldButtonController, LoadingFlagSetWhileDisabledResumesLoadingAndItsEndIsReported) {
  Show();
  Loading();
  button_->SetActive(false);
  // Off and on again while the object is inactive: the last value must still be there when it
  // returns, and the change must not count as a finished load.
  animator_->SetBool("isLoading", false);
  animator_->SetBool("isLoading", true);
  button_->SetActive(true);
  EXPECT_EQ(State(), "Hidden");
  // No activate has been set since the object came back, so the flag alone has to lead from Hidden
  // to Loading.
  ASSERT_TRUE(Reach("Loading"));
  EXPECT_GT(Scale(), 0.8f);
  animator_->SetBool("isLoading", false);
  ASSERT_TRUE(Reach("Shown"));
  // One report in all, so disabling the object in the middle of the first load added none.
  EXPECT_EQ(Finished::loading, 1);
  animator_->SetTrigger("activate");  // the show delay's activate, late
  engine::Engine::StepFrames(30, kDt);
  EXPECT_EQ(State(), "Shown");
  animator_->SetTrigger("hide");
  ASSERT_TRUE(Reach("Hidden"));
  // Showing takes about 15 frames, so 30 are enough for a leftover activate to bring the button
  // back.
  engine::Engine::StepFrames(30, kDt);
  EXPECT_EQ(State(), "Hidden") << "the late activate was spent while shown";
}

}  // namespace
