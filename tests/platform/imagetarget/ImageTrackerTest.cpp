#include <cmath>

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include "TestSupport.h"
#include "imagetarget/ImageTracker.h"
#include "imagetarget/SyntheticScript.h"
#include "imagetarget/TargetDatabase.h"

namespace imagetarget {
namespace {

using test::Fixture;

TrackerSettings Deterministic() {
  TrackerSettings s;
  s.recognitionBudgetMs = 1e6;  // sanitizer builds are slow; no time budget, so results don't depend on speed
  return s;
}

int CountEvents(const test::ScriptRun& run, TargetEventKind kind) {
  int n = 0;
  for (const auto& r : run.results) {
    for (const auto& e : r.events) n += e.kind == kind;
  }
  return n;
}

// One page entering, tilting to 60 degrees, scaling 0.5 to 2, blurred, darkened and partly covered, then leaving.
TEST(ImageTrackerTest, FollowsAPageThroughTiltScaleAndEffects) {
  const auto run = test::RunScript(Fixture("accuracy.json"), Deterministic());
  const auto& s = run.summary;
  ASSERT_EQ(s.framesToFound.size(), 1u);
  EXPECT_GE(s.framesToFound[0], 0);
  EXPECT_LE(s.framesToFound[0], 2);
  ASSERT_EQ(s.framesToLost.size(), 1u);
  EXPECT_LE(s.framesToLost[0], 5);
  // Found in every visible frame but the ones before the found event.
  EXPECT_GE(s.foundPageFrames, s.visiblePageFrames - s.framesToFound[0]);
  EXPECT_LE(s.medianCornerError, 1.5);
  EXPECT_LE(s.p95CornerError, 4.0);
  EXPECT_EQ(s.falsePositiveFrames, 0);
  EXPECT_EQ(s.falseFoundEvents, 0);
  EXPECT_EQ(CountEvents(run, TargetEventKind::Found), 1);
  EXPECT_EQ(CountEvents(run, TargetEventKind::Lost), 1);
}

TEST(ImageTrackerTest, FindsNothingWhereNoPageIs) {
  const auto run = test::RunScript(Fixture("no-page.json"), Deterministic());
  EXPECT_EQ(run.summary.frames, 60);
  EXPECT_EQ(CountEvents(run, TargetEventKind::Found), 0);
  EXPECT_EQ(run.summary.falsePositiveFrames, 0);
}

// A still page under strong sensor noise, then a sudden move.
TEST(ImageTrackerTest, StillPageIsSteadyAndASuddenMoveIsFollowedWithinThreeFrames) {
  const auto run = test::RunScript(Fixture("still-jump.json"), Deterministic());
  constexpr int kJump = 41;
  // Jitter: spread of the shown corners about their mean over the still frames once found.
  std::vector<Corners> still;
  for (int i = 5; i < kJump; ++i) {
    ASSERT_EQ(run.results[size_t(i)].targets.size(), 1u) << "frame " << i;
    still.push_back(run.results[size_t(i)].targets[0].corners);
  }
  double sq = 0;
  for (size_t c = 0; c < 4; ++c) {
    cv::Point2d mean(0, 0);
    for (const auto& q : still) mean += q[c];
    mean *= 1.0 / double(still.size());
    for (const auto& q : still) sq += std::pow(cv::norm(q[c] - mean), 2);
  }
  const double rms = std::sqrt(sq / double(4 * still.size()));
  EXPECT_LE(rms, 0.3);
  // Catch-up: by the third frame after the jump the shown corners are back within a pixel of the truth.
  const auto& after = run.results[size_t(kJump + 2)];
  ASSERT_EQ(after.targets.size(), 1u);
  const auto& truth = run.frames[size_t(kJump + 2)].truth[0];
  for (size_t c = 0; c < 4; ++c) EXPECT_LT(cv::norm(after.targets[0].corners[c] - truth.corners[c]), 1.0);
  EXPECT_EQ(CountEvents(run, TargetEventKind::Lost), 0);
}

TEST(ImageTrackerTest, TracksSeveralPagesUpToTheLimit) {
  struct Case {
    int limit;
    size_t expected;
  };
  for (const Case c : {Case{4, 2}, Case{1, 1}}) {
    SCOPED_TRACE(c.limit);
    TrackerSettings s = Deterministic();
    s.maxSimultaneousTargets = c.limit;
    const auto run = test::RunScript(Fixture("two-pages.json"), s);
    EXPECT_EQ(run.results.back().targets.size(), c.expected);
    EXPECT_EQ(size_t(CountEvents(run, TargetEventKind::Found)), c.expected);
    EXPECT_EQ(run.summary.falsePositiveFrames, 0);
    EXPECT_LT(run.summary.p95CornerError, 2.0);
  }
}

class TrackerStreamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    auto script = SyntheticScript::Load(Fixture("two-pages.json"), &error);
    ASSERT_TRUE(script) << error;
    frame_ = script->Render(0, &truth_);
    ASSERT_TRUE(db_.AddTarget("box", Fixture("box.png"), 0.2).ok());
  }

  FrameResult Step(const cv::Mat& frame) { return tracker_.ProcessFrame(frame, t_ += 1.0 / 30); }

  TargetDatabase db_;
  ImageTracker tracker_{db_, Deterministic()};
  cv::Mat frame_;
  std::vector<PageTruth> truth_;
  double t_ = 0;
};

TEST_F(TrackerStreamTest, FoundAfterTheConfiguredNumberOfFrames) {
  EXPECT_TRUE(Step(frame_).events.empty());  // seen once: not yet found
  const FrameResult second = Step(frame_);
  ASSERT_EQ(second.events.size(), 1u);
  EXPECT_EQ(second.events[0].kind, TargetEventKind::Found);
  EXPECT_EQ(second.events[0].name, "box");
  EXPECT_TRUE(tracker_.IsFound(second.events[0].id));
}

TEST_F(TrackerStreamTest, LostAfterTheConfiguredNumberOfMissedFrames) {
  Step(frame_);
  Step(frame_);
  const cv::Mat empty(frame_.size(), frame_.type(), cv::Scalar(90, 90, 90));
  for (int i = 0; i < 2; ++i) {
    const FrameResult r = Step(empty);
    EXPECT_TRUE(r.events.empty());
    ASSERT_EQ(r.targets.size(), 1u);
    EXPECT_TRUE(r.targets[0].missing);
  }
  const FrameResult lost = Step(empty);
  ASSERT_EQ(lost.events.size(), 1u);
  EXPECT_EQ(lost.events[0].kind, TargetEventKind::Lost);
  EXPECT_TRUE(lost.targets.empty());
}

TEST_F(TrackerStreamTest, FrameOfAnotherSizeWarnsOnceResetsAndKeepsRunning) {
  test::QuietLog log;
  Step(frame_);
  ASSERT_EQ(Step(frame_).targets.size(), 1u);
  cv::Mat small;
  cv::resize(frame_, small, cv::Size(), 0.75, 0.75, cv::INTER_AREA);
  const FrameResult changed = Step(small);
  ASSERT_FALSE(changed.events.empty());
  EXPECT_EQ(changed.events[0].kind, TargetEventKind::Lost);
  EXPECT_EQ(log.Warnings(), 1u);
  EXPECT_TRUE(log.capture.ContainsFragment("frame size changed from 640x480 to 480x360"));
  // The page is found again at the new size, with no further warnings.
  bool found = false;
  for (int i = 0; i < 3 && !found; ++i) {
    for (const auto& e : Step(small).events) found = found || e.kind == TargetEventKind::Found;
  }
  EXPECT_TRUE(found);
  EXPECT_EQ(log.Warnings(), 1u);
  EXPECT_EQ(tracker_.Intrinsics()->imageSize, cv::Size(480, 360));
}

TEST_F(TrackerStreamTest, EmptyFramesAreIgnoredWithOneWarning) {
  test::QuietLog log;
  EXPECT_TRUE(Step(cv::Mat()).targets.empty());
  EXPECT_TRUE(Step(cv::Mat()).targets.empty());
  EXPECT_EQ(log.Warnings(), 1u);
  Step(frame_);
  EXPECT_EQ(Step(frame_).targets.size(), 1u);
}

TEST_F(TrackerStreamTest, RemovedTargetIsLost) {
  Step(frame_);
  const FrameResult found = Step(frame_);
  ASSERT_EQ(found.targets.size(), 1u);
  db_.RemoveTarget(found.targets[0].id);
  const FrameResult r = Step(frame_);
  ASSERT_EQ(r.events.size(), 1u);
  EXPECT_EQ(r.events[0].kind, TargetEventKind::Lost);
  EXPECT_TRUE(r.targets.empty());
}

TEST_F(TrackerStreamTest, PoseHasMetricScaleInTheOpenCvCameraFrame) {
  Step(frame_);
  const FrameResult r = Step(frame_);
  ASSERT_EQ(r.targets.size(), 1u);
  const Pose& pose = r.targets[0].pose;
  ASSERT_TRUE(pose.valid);
  // The page is drawn frontal (tilt 0, roll about -8 degrees) by a 60 degree camera: its distance follows from
  // the printed width and its width in pixels.
  const auto& c = truth_[0].corners;
  const double widthPx = cv::norm(c[1] - c[0]);
  const double f = 320.0 / std::tan(30.0 * CV_PI / 180.0);
  EXPECT_NEAR(pose.translation[2], f * 0.2 / widthPx, 0.01);
  // Centre of the page in the image: left of and above the optical centre, so x and y are negative.
  EXPECT_LT(pose.translation[0], 0);
  EXPECT_LT(pose.translation[1], 0);
  // Frontal: the page's z axis is the camera's z axis; the in-plane roll is about -8 degrees.
  EXPECT_NEAR(pose.rotation(2, 2), 1.0, 0.01);
  const double roll = std::atan2(pose.rotation(1, 0), pose.rotation(0, 0)) * 180 / CV_PI;
  EXPECT_NEAR(roll, -8.0, 1.5);
  // Left-handed Y-up form: y components flip sign, z stays.
  const cv::Matx44d lh = pose.MatrixLeftHandedYUp();
  EXPECT_NEAR(lh(1, 3), -pose.translation[1], 1e-12);
  EXPECT_NEAR(lh(2, 3), pose.translation[2], 1e-12);
  EXPECT_NEAR(lh(0, 1), -pose.rotation(0, 1), 1e-12);
}

}  // namespace
}  // namespace imagetarget
