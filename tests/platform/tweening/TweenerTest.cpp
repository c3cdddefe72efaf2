/*
 * Checks the ease curves as plain functions, and the tweens by running them on a manual clock in
 * frames of 0.1 s. A test starts tweens from a table of named keys, steps a number of frames, then
 * reads the object's transform, the count of live tweens, the calls a probe component received or
 * the captured log. Tweens, the time scale and the engine are global state, so the fixture resets
 * them around each test. Most expected positions come from linear easing, where progress is simply
 * elapsed time over duration.
 */
#include "tweening/Tweener.h"

#include "engine/Application.h"
#include "engine/Component.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/SceneObject.h"
#include "engine/Time.h"
#include "engine/TypeRegistry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

using tweening::EaseType;
using tweening::TweenArgs;
using tweening::Tweener;
using tweening::TweenKind;

// Records the completion calls it receives.
class CompletionProbe : public engine::Component {
 public:
  std::vector<std::string> calls;
  int plainCalls = 0;
  void Done(const std::string& text) { calls.push_back(text); }
  void Plain() { ++plainCalls; }
  // Publishes the methods under the names that a tween's "oncomplete" key uses. One takes the
  // completion parameter and the other takes nothing, so both call shapes can be tried.
  static void Reflect(engine::TypeBuilder<CompletionProbe>& t) {
    t.Operation("Done", &CompletionProbe::Done).Operation("Plain", &CompletionProbe::Plain);
  }
};

class TweenerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Keeps the refusals that the tests provoke off the terminal; log_ still receives them.
    engine::Log::SetTerminalEnabled(false);
    engine::Engine::Reset();
    engine::Application::ResetForTests();
    clock_ = std::make_shared<engine::ManualClock>();
    engine::Engine::SetClock(clock_);
    // The time scale outlives a test, and one test here changes it, so each starts again from
    // normal speed.
    engine::Time::SetTimeScale(1.0f);
    tweening::RegisterTweening();
    engine::TypeRegistry::Register<CompletionProbe>("CompletionProbe");
    // Old tweens are stopped and a frame of zero length is stepped before the test's object
    // exists, so the leftovers are gone without any time passing for it.
    Tweener::StopAll();
    engine::Engine::StepFrames(1, 0.0);  // drops what earlier tests left
    object_ = engine::SceneObject::Create("Cube");
  }
  void TearDown() override {
    Tweener::StopAll();
    engine::Engine::Reset();
  }
  // Frames of 0.1 s.
  void Steps(int n) { engine::Engine::StepFrames(n, 0.1); }

  std::shared_ptr<engine::ManualClock> clock_;
  engine::LogCapture log_;
  engine::SceneObject* object_ = nullptr;
};

TEST(EaseCurves, StartAtZeroAndEndAtOneExceptPunch) {
  // Casting the index works because the ease types are numbered from 0 without gaps up to the
  // count; a new type is covered once the count includes it.
  for (int i = 0; i < tweening::kEaseTypeCount; ++i) {
    const auto type = static_cast<EaseType>(i);
    SCOPED_TRACE(tweening::EaseTypeName(type));
    EXPECT_NEAR(tweening::Ease(type, 0.0f), 0.0f, 1e-4f);
    // Punch swings out and comes back, so it ends where it began.
    EXPECT_NEAR(tweening::Ease(type, 1.0f), type == EaseType::Punch ? 0.0f : 1.0f, 1e-4f);
    EXPECT_EQ(tweening::EaseTypeFromName(tweening::EaseTypeName(type)), type);
  }
}

// The values can be worked out by hand: EaseInOutQuad at 0.25 is 2 x 0.25 squared = 0.125,
// EaseInExpo at 0.5 is 2 to the power -5 = 0.03125, and EaseInBack at 0.5 is negative because the
// curve first pulls back behind its start.
TEST(EaseCurves, KnownPoints) {
  struct Case {
    EaseType type;
    float t, value;
  } cases[] = {
      {EaseType::EaseInQuad, 0.5f, 0.25f},      {EaseType::EaseOutQuad, 0.5f, 0.75f},
      {EaseType::EaseInOutQuad, 0.25f, 0.125f}, {EaseType::EaseInCubic, 0.5f, 0.125f},
      {EaseType::EaseOutCubic, 0.5f, 0.875f},   {EaseType::EaseInQuart, 0.5f, 0.0625f},
      {EaseType::EaseInQuint, 0.5f, 0.03125f},  {EaseType::EaseInOutSine, 0.5f, 0.5f},
      {EaseType::EaseOutSine, 0.5f, 0.70711f},  {EaseType::EaseInExpo, 0.5f, 0.03125f},
      {EaseType::EaseOutCirc, 0.5f, 0.86603f},  {EaseType::Linear, 0.3f, 0.3f},
      {EaseType::EaseOutBounce, 0.5f, 0.765625f}, {EaseType::EaseInBack, 0.5f, -0.0876975f},
      {EaseType::EaseOutElastic, 0.5f, 1.015625f}, {EaseType::Punch, 0.1f, 1.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(tweening::EaseTypeName(c.type));
    EXPECT_NEAR(tweening::Ease(c.type, c.t), c.value, 1e-3f);
  }
  // Back and elastic overshoot; spring goes beyond the end before it settles.
  float springMax = 0.0f;
  // The peak is searched in steps of 0.01, so the test does not depend on where exactly the spring
  // overshoots.
  for (int i = 0; i <= 100; ++i) springMax = std::max(springMax, tweening::Ease(EaseType::Spring, i / 100.0f));
  EXPECT_GT(springMax, 1.0f);
  EXPECT_GT(tweening::Ease(EaseType::EaseOutBack, 0.7f), 1.0f);
}

TEST_F(TweenerTest, MoveReachesItsEndInTimeAndCallsCompletionWithItsParameter) {
  auto* probe = object_->AddComponent<CompletionProbe>();
  // One number is given as a float and the other as an int; both must be accepted for a float
  // field.
  ASSERT_TRUE(Tweener::MoveTo(*object_, TweenArgs()
                                            .Set("x", 2.0f)
                                            .Set("y", 4)
                                            .Set("time", 1.0f)
                                            .Set("easetype", EaseType::Linear)
                                            .Set("oncomplete", "Done")
                                            .Set("oncompleteparams", "moved")));
  Steps(5);
  // After 0.5 s of 1 s, linear easing is halfway: 1 of 2 on x and 2 of 4 on y.
  EXPECT_NEAR(object_->transform().position().x, 1.0f, 1e-4f);
  EXPECT_NEAR(object_->transform().position().y, 2.0f, 1e-4f);
  EXPECT_EQ(probe->calls.size(), 0u);
  Steps(5);
  EXPECT_NEAR(object_->transform().position().x, 2.0f, 1e-4f);
  EXPECT_EQ(object_->transform().position().z, 0.0f);  // an axis not given keeps its value
  ASSERT_EQ(probe->calls, std::vector<std::string>{"moved"});
  EXPECT_EQ(Tweener::Count(), 0u);
  Steps(3);
  EXPECT_EQ(probe->calls.size(), 1u);  // once
}

TEST_F(TweenerTest, CompletionGoesToTheNamedTargetAndFallsBackToPlainOperations) {
  auto* other = engine::SceneObject::Create("Carrier");
  auto* probe = other->AddComponent<CompletionProbe>();
  // The probe sits on another object than the one being scaled, so the call arrives only if the
  // target key is honoured. No parameter is given, and Plain takes none.
  ASSERT_TRUE(Tweener::ScaleTo(*object_, TweenArgs().Set("scale", glm::vec3(2.0f)).Set("time", 0.2f).Set("oncomplete", "Plain")
                                             .Set("oncompletetarget", other)));
  // The tween needs two frames; the third would show a second completion call.
  Steps(3);
  EXPECT_EQ(probe->plainCalls, 1);
  EXPECT_EQ(object_->transform().localScale, glm::vec3(2.0f));
}

TEST_F(TweenerTest, DelaySpeedAndScaledTime) {
  // No time is given: the duration is distance over speed, 4 / 2 = 2 s, and it starts counting
  // after the delay. The ease type is given by name here instead of by enum value.
  ASSERT_TRUE(Tweener::MoveTo(*object_, TweenArgs().Set("x", 4.0f).Set("speed", 2.0f).Set("delay", 0.5f)
                                             .Set("easetype", "linear")));
  // These five frames use up exactly the 0.5 s delay, so nothing has moved yet.
  Steps(5);
  EXPECT_NEAR(object_->transform().position().x, 0.0f, 1e-4f);
  Steps(10);  // 1 s of the 2 s that 4 units at 2 per second take
  EXPECT_NEAR(object_->transform().position().x, 2.0f, 1e-3f);
  engine::Time::SetTimeScale(0.5f);
  Steps(10);  // half speed: another 0.5 s
  // The scaled half second at 2 units per second adds 1 to the 2 already covered.
  EXPECT_NEAR(object_->transform().position().x, 3.0f, 1e-3f);
  engine::Time::SetTimeScale(1.0f);
}

TEST_F(TweenerTest, LoopAndPingPongNeverEnd) {
  auto* b = engine::SceneObject::Create("B");
  ASSERT_TRUE(Tweener::MoveTo(*object_, TweenArgs().Set("x", 1.0f).Set("time", 1.0f).Set("easetype", EaseType::Linear)
                                             .Set("looptype", "loop")));
  ASSERT_TRUE(Tweener::MoveTo(*b, TweenArgs().Set("x", 1.0f).Set("time", 1.0f).Set("easetype", EaseType::Linear)
                                       .Set("looptype", tweening::LoopType::PingPong)));
  // At 1.3 s the loop has jumped back to its start and gone 0.3 again, while the ping-pong is 0.3
  // into its way back, at 1 - 0.3 = 0.7.
  Steps(13);
  EXPECT_NEAR(object_->transform().position().x, 0.3f, 1e-3f);
  EXPECT_NEAR(b->transform().position().x, 0.7f, 1e-3f);
  EXPECT_EQ(Tweener::Count(), 2u);
}

TEST_F(TweenerTest, RotateAndValueTweens) {
  std::vector<float> seen;
  // This one has no ease type, so only its end value is checked, which does not depend on the
  // curve.
  ASSERT_TRUE(Tweener::RotateTo(*object_, TweenArgs().Set("y", 90.0f).Set("time", 0.5f)));
  ASSERT_TRUE(Tweener::ValueTo(*object_, TweenArgs().Set("from", 10.0f).Set("to", 20.0f).Set("time", 0.5f)
                                              .Set("easetype", EaseType::Linear)
                                              .Set("onupdate", std::function<void(float)>([&](float v) { seen.push_back(v); }))));
  Steps(5);
  EXPECT_NEAR(object_->transform().eulerAngles().y, 90.0f, 1e-2f);
  ASSERT_EQ(seen.size(), 5u);
  // The callback first runs after a step, not at the start value: five frames from 10 to 20 report
  // 12, 14, 16, 18 and 20.
  EXPECT_NEAR(seen.front(), 12.0f, 1e-3f);
  EXPECT_NEAR(seen.back(), 20.0f, 1e-3f);
}

TEST_F(TweenerTest, StopByObjectKindAndName) {
  auto* b = engine::SceneObject::Create("B");
  // No times are given; the count of four after 0.2 s relies on the default duration being longer
  // than that.
  Tweener::MoveTo(*object_, TweenArgs().Set("x", 1.0f));
  Tweener::ScaleTo(*object_, TweenArgs().Set("x", 2.0f));
  Tweener::MoveTo(*b, TweenArgs().Set("x", 1.0f).Set("name", "drift"));
  Tweener::ScaleTo(*b, TweenArgs().Set("x", 1.0f));
  Steps(2);
  EXPECT_EQ(Tweener::Count(), 4u);
  // The kind is given as text here and as an enum in the counts below. Only the move ends; the
  // scale on the same object goes on.
  Tweener::Stop(*object_, "MoveTo");
  EXPECT_EQ(Tweener::Count(*object_, TweenKind::MoveTo), 0u);
  EXPECT_EQ(Tweener::Count(*object_, TweenKind::ScaleTo), 1u);
  const float x = object_->transform().position().x;
  Steps(2);
  EXPECT_EQ(object_->transform().position().x, x);  // stopped where it was
  Tweener::StopByName("drift");
  // Only the move carried the name, so the scale on the same object is left.
  EXPECT_EQ(Tweener::Count(*b), 1u);
  Tweener::Stop(*b);
  EXPECT_EQ(Tweener::Count(*b), 0u);
}

TEST_F(TweenerTest, WaitsWhileInactiveAndEndsWithItsObject) {
  Tweener::MoveTo(*object_, TweenArgs().Set("x", 1.0f).Set("time", 1.0f).Set("easetype", EaseType::Linear));
  Steps(2);
  object_->SetActive(false);
  Steps(5);
  object_->SetActive(true);
  Steps(1);
  // Two frames before the pause and one after make 0.3. Had the five inactive frames counted, it
  // would be 0.8.
  EXPECT_NEAR(object_->transform().position().x, 0.3f, 1e-3f);
  // The object must not be touched after this; the test asks only for the total count, and
  // TearDown does not use the pointer.
  engine::SceneObject::Destroy(object_);
  Steps(2);
  EXPECT_EQ(Tweener::Count(), 0u);
}

TEST_F(TweenerTest, BadTablesAreRefusedWithOneLineNamingObjectAndKey) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    TweenArgs args;
    std::string line;
  } cases[] = {
      {"unknown key", TweenArgs().Set("colour", 1.0f), "Tweener.MoveTo(): object 'Cube': field 'colour': unknown key"},
      {"wrong type", TweenArgs().Set("time", "slow"), "Tweener.MoveTo(): object 'Cube': field 'time': expected a number"},
      {"nan", TweenArgs().Set("x", nan), "Tweener.MoveTo(): object 'Cube': field 'x': not a finite number"},
      {"nan vector", TweenArgs().Set("position", glm::vec3(0, nan, 0)),
       "Tweener.MoveTo(): object 'Cube': field 'position': not a finite vector"},
      {"negative time", TweenArgs().Set("time", -1.0f), "Tweener.MoveTo(): object 'Cube': field 'time': negative time"},
      {"ease name", TweenArgs().Set("easetype", "wobbly"),
       "Tweener.MoveTo(): object 'Cube': field 'easetype': unknown ease type 'wobbly'"},
      {"ease number", TweenArgs().Set("easetype", 33),
       "Tweener.MoveTo(): object 'Cube': field 'easetype': unknown ease type 33"},
      {"loop", TweenArgs().Set("looptype", "forever"),
       "Tweener.MoveTo(): object 'Cube': field 'looptype': unknown loop type 'forever'"},
      {"scale key on a move", TweenArgs().Set("scale", glm::vec3(1.0f)),
       "Tweener.MoveTo(): object 'Cube': field 'scale': unknown key"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared for each case, so comparing the whole list proves that one refusal writes exactly
    // one line.
    log_.Clear();
    EXPECT_FALSE(Tweener::MoveTo(*object_, c.args));
    EXPECT_EQ(log_.Texts(), std::vector<std::string>{c.line});
  }
  log_.Clear();
  // Both values are valid, but without a callback a value tween has nothing to drive, so it is
  // refused too.
  EXPECT_FALSE(Tweener::ValueTo(*object_, TweenArgs().Set("from", 0.0f).Set("to", 1.0f)));
  EXPECT_EQ(log_.Texts(), std::vector<std::string>{"Tweener.ValueTo(): object 'Cube': field 'onupdate': missing"});
  // A refused call must leave no tween behind, not even a partly filled one.
  EXPECT_EQ(Tweener::Count(), 0u);
}

TEST_F(TweenerTest, CallbacksMayStartAndStopTweens) {
  int updates = 0;
  auto* b = engine::SceneObject::Create("B");
  Tweener::MoveTo(*b, TweenArgs().Set("x", 1.0f));
  Tweener::ValueTo(*object_, TweenArgs().Set("from", 0.0f).Set("to", 1.0f).Set("time", 0.3f)
                                  .Set("onupdate", std::function<void(float)>([&](float) {
                                    // Runs while the tweens are being updated, so the list must
                                    // bear a removal and an addition in the middle of a pass. From
                                    // the second call on, stopping b finds nothing and must do no
                                    // harm.
                                    ++updates;
                                    Tweener::Stop(*b);
                                    Tweener::ScaleTo(*object_, TweenArgs().Set("x", 3.0f).Set("time", 0.1f));
                                  })));
  // The value tween reports in frames 1 to 3. The scale started by its last call lasts one frame
  // and still has frames 4 and 5 to reach 3.
  Steps(5);
  EXPECT_EQ(updates, 3);
  EXPECT_EQ(Tweener::Count(*b), 0u);
  EXPECT_NEAR(object_->transform().localScale.x, 3.0f, 1e-4f);
}

}  // namespace
