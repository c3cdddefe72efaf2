/*
 * Runs idle and farm scripts on test animators one frame at a time and checks when, and to what
 * value, their parameters change. The integer-driven scripts go through Watch, which turns a run
 * into a list of changes that the tests read as pairs of set and reset. Scripts that fire triggers
 * are polled in a loop that clears each trigger by hand. Waits are random, so the checks use
 * ranges with about a frame of slack, and each run is long enough for the longest waits to yield
 * the required number of changes.
 */
#include "ScenarioTestSupport.h"

#include "scenarios/ChickenLadder.h"
#include "scenarios/IdleVar.h"
#include "scenarios/IdleVariations.h"
#include "scenarios/Junge_Triggers.h"
#include "scenarios/PinAnimations.h"
#include "scenarios/RandomizeIdle.h"

#include <vector>

namespace {

// Multiplying a difference of frame numbers by this gives seconds; tolerances are written as
// multiples of it because a change is only seen at a frame's end.
constexpr double kDt = 1.0 / 60.0;

// Frame numbers (counted from 1) at which the integer parameter changed, and its values then.
struct Changes {
  // Parallel to values: entry i of both describes the same change.
  std::vector<int> frames;
  std::vector<int> values;
};
// The starting value is read before the first step, so a change made in that step counts as frame
// 1. Step must advance exactly one frame, or the recorded numbers are no longer frame numbers. A
// value that changes and returns within one step goes unseen.
Changes Watch(engine::Animator* a, const char* parameter, int frames, const std::function<void()>& step) {
  Changes c;
  int last = a->GetInteger(parameter);
  for (int f = 1; f <= frames; ++f) {
    step();
    const int now = a->GetInteger(parameter);
    if (now != last) {
      c.frames.push_back(f);
      c.values.push_back(now);
      last = now;
    }
  }
  return c;
}

TEST_F(ScenarioTest, IdleVariationsSetsItsIntegerAtTheFirstFrameAndResetsItOneFrameLater) {
  for (bool waitBeforeFirst : {false, true}) {
    engine::Random::InitState(7);
    auto* a = Animated(waitBeforeFirst ? "Waiting" : "Eager");
    auto* idle = a->gameObject().AddComponent<IdleVariations>();
    idle->waitBeforeFirst = waitBeforeFirst;
    // 40 s holds two waits of the longest 15 s with their resets, so at least four changes occur
    // whatever is drawn.
    const Changes c = Watch(a, "IdleVar", 60 * 40, [this] { Frames(1, kDt); });
    ASSERT_GE(c.frames.size(), 4u);
    if (!waitBeforeFirst) {
      EXPECT_EQ(c.frames[0], 1);
      EXPECT_EQ(c.frames[1], 2);
    } else {
      EXPECT_GE(c.frames[0], 5 * 60);  // the first wait is drawn at the first frame
      EXPECT_LE(c.frames[0], 15 * 60 + 2);
    }
    // Even entries are sets and odd ones resets; a set left without its reset at the end of the
    // run is skipped.
    for (size_t i = 0; i + 1 < c.frames.size(); i += 2) {
      EXPECT_GE(c.values[i], 1);
      EXPECT_LE(c.values[i], 2);
      EXPECT_EQ(c.values[i + 1], 0);
      EXPECT_EQ(c.frames[i + 1], c.frames[i] + 1);
      if (i + 2 < c.frames.size()) {
        // The wait runs from the reset to the next set, not from set to set.
        const double wait = (c.frames[i + 2] - c.frames[i + 1]) * kDt;
        EXPECT_GE(wait, 5.0 - kDt);
        EXPECT_LE(wait, 15.0 + kDt);
      }
    }
    engine::SceneObject::DestroyImmediate(&a->gameObject());
  }
}

TEST_F(ScenarioTest, RandomizeIdleLimitsTheVariationToTheMedian) {
  // The variation is capped at the median and spread half to each side: 3 with 5 becomes 3 ± 1.5,
  // so 1.5 to 4.5, while 3 with 2 gives 2 to 4.
  struct Case {
    float median, variation, lo, hi;
  } cases[] = {{3.0f, 2.0f, 2.0f, 4.0f}, {3.0f, 5.0f, 1.5f, 4.5f}, {2.0f, 0.0f, 2.0f, 2.0f}};
  for (const auto& c : cases) {
    auto* a = Animated("Idle");
    auto* idle = a->gameObject().AddComponent<RandomizeIdle>();
    idle->median = c.median;
    idle->variation = c.variation;
    float lo = 1e9f, hi = -1e9f;
    for (int i = 0; i < 400; ++i) {
      idle->ResetCooldown();
      lo = std::min(lo, idle->cooldown());
      hi = std::max(hi, idle->cooldown());
    }
    EXPECT_GE(lo, c.lo);
    EXPECT_LE(hi, c.hi);
    // For 2 to 4 the slack is 0.1 + 0.2, so some draw must fall below 2.3 and another above 3.7.
    // The fixed 0.1 lets the strict comparison hold when the range has no width.
    EXPECT_LT(lo, c.lo + 0.1f + (c.hi - c.lo) * 0.1f);  // the whole range is used
    EXPECT_GT(hi, c.hi - 0.1f - (c.hi - c.lo) * 0.1f);
    engine::SceneObject::DestroyImmediate(&a->gameObject());
  }
}

TEST_F(ScenarioTest, RandomizeIdleReturnsToZeroAfterATenthOfASecond) {
  auto* a = Animated("Idle");
  auto* idle = a->gameObject().AddComponent<RandomizeIdle>();
  const Changes c = Watch(a, "IdleState", 60 * 12, [this] { Frames(1, kDt); });
  ASSERT_GE(c.frames.size(), 4u);
  EXPECT_GE(c.frames[0] * kDt, 2.0 - kDt);
  EXPECT_LE(c.frames[0] * kDt, 4.0 + 2 * kDt);
  for (size_t i = 0; i + 1 < c.frames.size(); i += 2) {
    EXPECT_NE(c.values[i], 0);
    EXPECT_EQ(c.values[i + 1], 0);
    EXPECT_NEAR((c.frames[i + 1] - c.frames[i]) * kDt, 0.1, 1.5 * kDt);
  }
  EXPECT_TRUE(idle->waiting());
}

TEST_F(ScenarioTest, RepeatingTriggersKeepTheirWaits) {
  // PinAnimations draws its wait once; IdleVar and Junge_Triggers draw each one.
  auto* pin = Animated("Pin");
  auto* pins = pin->gameObject().AddComponent<PinAnimations>();
  auto* boy = Animated("Boy");
  boy->gameObject().AddComponent<Junge_Triggers>();
  auto* idler = Animated("Idler");
  idler->gameObject().AddComponent<IdleVar>()->triggerName = "fire";  // the test graph has "IdleVar" as an integer
  std::vector<int> pinFrames, boyFrames, idleFrames;
  // 60 s leaves room for three waits of 15 s and eight of 6 s, the minimum counts asked for below.
  for (int f = 1; f <= 60 * 60; ++f) {
    Frames(1, kDt);
    // Triggers stay set until spent; the graph here never spends them, so read and clear by hand.
    if (pin->IsTriggerSet("idleVar")) pinFrames.push_back(f), pin->ResetTrigger("idleVar");
    if (boy->IsTriggerSet("Idle_1")) boyFrames.push_back(f), boy->ResetTrigger("Idle_1");
    if (idler->IsTriggerSet("fire")) idleFrames.push_back(f), idler->ResetTrigger("fire");
  }
  ASSERT_GE(pinFrames.size(), 3u);
  EXPECT_GE(pins->wait(), 10.0f);
  EXPECT_LE(pins->wait(), 15.0f);
  // Each gap is held against the one stored wait, which would fail if a new wait were drawn per
  // firing.
  for (size_t i = 1; i < pinFrames.size(); ++i) EXPECT_NEAR((pinFrames[i] - pinFrames[i - 1]) * kDt, pins->wait(), 1.5 * kDt);
  ASSERT_GE(boyFrames.size(), 8u);
  for (size_t i = 1; i < boyFrames.size(); ++i) {
    EXPECT_GE((boyFrames[i] - boyFrames[i - 1]) * kDt, 4.0 - kDt);
    EXPECT_LE((boyFrames[i] - boyFrames[i - 1]) * kDt, 6.0 + kDt);
  }
  ASSERT_GE(idleFrames.size(), 3u);
  for (size_t i = 1; i < idleFrames.size(); ++i) {
    EXPECT_GE((idleFrames[i] - idleFrames[i - 1]) * kDt, 5.0 - kDt);
    EXPECT_LE((idleFrames[i] - idleFrames[i - 1]) * kDt, 15.0 + kDt);
  }
}

TEST_F(ScenarioTest, FarmMarkersFeedHensAndSendThemDownTheLadder) {
  auto* boyAnim = Animated("Boy");
  auto* boy = boyAnim->gameObject().AddComponent<Junge_Triggers>();
  auto* hen1 = Animated("Hen1");
  auto* hen2 = Animated("Hen2");
  boy->hens = {hen1, hen2};
  auto* status = hen1->gameObject().AddComponent<HenStatus>();
  status->IsOutside = false;
  auto* ladder = engine::SceneObject::Create("Ladder")->AddComponent<ChickenLadder>();
  ladder->hen = hen1;
  ladder->henStatus = status;
  Frames(1);
  boy->gameObject().SendMessage("AttractHens");
  EXPECT_TRUE(hen1->IsTriggerSet("feed"));
  EXPECT_TRUE(hen2->IsTriggerSet("feed"));

  EXPECT_TRUE(boyAnim->GetBool("feedChickens"));
  boy->WaitToReturn();
  Frames(3 * 60);  // less than 0.8 × 5 s
  EXPECT_TRUE(boyAnim->GetBool("feedChickens"));
  // 7 s have now passed since WaitToReturn, and the flag must have dropped.
  Frames(4 * 60);
  EXPECT_FALSE(boyAnim->GetBool("feedChickens"));

  ladder->gameObject().SendMessage("ReleaseHen");
  // GoOutside has to appear between 55 and 65 frames after ReleaseHen, so about one second later.
  Frames(55);
  EXPECT_FALSE(hen1->IsTriggerSet("GoOutside"));
  Frames(10);
  EXPECT_TRUE(hen1->IsTriggerSet("GoOutside"));
  EXPECT_FALSE(status->IsOutside);
  // This reaches frame 325 after the release with the hen still inside; the next 20 frames must
  // bring the change of status.
  Frames(4 * 60 + 20);
  EXPECT_FALSE(status->IsOutside);
  Frames(20);
  EXPECT_TRUE(status->IsOutside);
  status->SwitchStatus();
  EXPECT_FALSE(status->IsOutside);
}

}  // namespace
