#include <cmath>
#include <fstream>
#include <limits>

#include <gtest/gtest.h>
#include <opencv2/calib3d.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "TestSupport.h"
#include "imagetarget/ImageTracker.h"
#include "imagetarget/SyntheticScript.h"
#include "imagetarget/TargetDatabase.h"
#include "imagetarget/detail/Geometry.h"
#include "imagetarget/detail/Recognizer.h"
#include "imagetarget/detail/TemplateAligner.h"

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

// A still, clean page at the sizes that track on each of the template's first three pyramid levels: the
// corners carry no bias of their own (a coarser level's pixels lie where pyrDown put them).
TEST(ImageTrackerTest, CornersOfAStillPageCarryNoBiasOnAnyTemplateLevel) {
  test::TempDir dir;
  // home.jpg is 512x384; drawn 240 * scale pixels tall it is tracked on level 0, 1 and 2.
  for (const double scale : {1.6, 0.8, 0.4}) {
    SCOPED_TRACE("scale " + std::to_string(scale));
    const std::string script = dir.Path("still.json");
    std::ofstream(script) << R"({"frames": 12, "background": {"gray": 90}, "pages": [{"image": ")" << Fixture("home.jpg")
                          << R"(", "keyframes": [{"frame": 0, "x": 0.5, "y": 0.5, "scale": )" << scale
                          << R"(, "tilt": 12, "tiltAxis": 30, "roll": 7}]}]})";
    const auto run = test::RunScript(script, Deterministic());
    const auto& s = run.summary;
    EXPECT_GE(s.foundPageFrames, s.visiblePageFrames - 2);
    EXPECT_LT(std::abs(s.meanErrorX), 0.05);
    EXPECT_LT(std::abs(s.meanErrorY), 0.05);
    EXPECT_LT(s.medianCornerError, 0.1);
  }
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

// A page lost moments ago (a swing) is found again in its first frame back; after a long absence it must
// be seen in consecutive frames like a new page.
TEST_F(TrackerStreamTest, APageLostMomentsAgoIsFoundAgainInItsFirstFrameBack) {
  const cv::Mat empty(frame_.size(), frame_.type(), cv::Scalar(90, 90, 90));
  Step(frame_);
  ASSERT_EQ(Step(frame_).events.size(), 1u);
  for (int i = 0; i < 3; ++i) Step(empty);  // lost in the third
  const FrameResult back = Step(frame_);
  ASSERT_EQ(back.events.size(), 1u);
  EXPECT_EQ(back.events[0].kind, TargetEventKind::Found);
  ASSERT_EQ(back.targets.size(), 1u);
  for (size_t i = 0; i < 4; ++i) EXPECT_LT(cv::norm(back.targets[0].corners[i] - truth_[0].corners[i]), 2.0);

  for (int i = 0; i < 3; ++i) Step(empty);
  t_ += 5.0;  // a long absence
  EXPECT_TRUE(Step(frame_).events.empty());
  const FrameResult second = Step(frame_);
  ASSERT_EQ(second.events.size(), 1u);
  EXPECT_EQ(second.events[0].kind, TargetEventKind::Found);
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

namespace imagetarget {
namespace {

// Renders frames of a script given as text (paths relative to the fixtures).
std::vector<cv::Mat> Frames(const std::string& json, std::vector<std::vector<PageTruth>>* truth = nullptr) {
  std::string error;
  auto script = SyntheticScript::FromJsonText(json, Fixture(""), &error);
  EXPECT_TRUE(script) << error;
  std::vector<cv::Mat> frames;
  if (!script) return frames;
  for (int i = 0; i < script->FrameCount(); ++i) {
    std::vector<PageTruth> t;
    frames.push_back(script->Render(i, &t));
    if (truth) truth->push_back(t);
  }
  return frames;
}

std::string BoxScript(int frames, const std::string& keyframes, const std::string& effects = "") {
  return R"({"frames": )" + std::to_string(frames) + R"(, "seed": 4, "noise": 2, "background": {"image": "fruits.jpg"},
      "pages": [{"image": "box.png", "width": 0.2, "keyframes": [)" + keyframes + R"(]}], "effects": [)" + effects + "]}";
}

TEST(ImageTrackerPoseTest, ThePoseSignsFollowThePagesPlaceInTheFrame) {
  struct Case {
    const char* name;
    double x, y;  // page centre, shares of the frame
    int sx, sy;   // expected signs of x and y in the OpenCV camera frame (y down)
  };
  const Case cases[] = {{"UpAndLeft", 0.3, 0.3, -1, -1}, {"DownAndRight", 0.7, 0.72, 1, 1}, {"UpAndRight", 0.7, 0.3, 1, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TargetDatabase db;
    ASSERT_TRUE(db.AddTarget("box", Fixture("box.png"), 0.2).ok());
    ImageTracker tracker(db, Deterministic());
    const auto frames = Frames(BoxScript(2, R"({"frame": 0, "x": )" + std::to_string(c.x) + R"(, "y": )" + std::to_string(c.y) +
                                                R"(, "scale": 0.7})"));
    ASSERT_EQ(frames.size(), 2u);
    tracker.ProcessFrame(frames[0], 0);
    const FrameResult r = tracker.ProcessFrame(frames[1], 1.0 / 30);
    ASSERT_EQ(r.targets.size(), 1u);
    const Pose& pose = r.targets[0].pose;
    ASSERT_TRUE(pose.valid);
    EXPECT_EQ(pose.translation[0] > 0 ? 1 : -1, c.sx);
    EXPECT_EQ(pose.translation[1] > 0 ? 1 : -1, c.sy);
    EXPECT_GT(pose.translation[2], 0);
    // In the left-handed, Y-up engine a page above the centre has y > 0 and one to the left x < 0.
    const cv::Matx44d engine = pose.MatrixLeftHandedYUp();
    EXPECT_EQ(engine(0, 3) > 0 ? 1 : -1, c.sx);
    EXPECT_EQ(engine(1, 3) > 0 ? 1 : -1, -c.sy);
    EXPECT_GT(engine(2, 3), 0);
  }
}

TEST_F(TrackerStreamTest, ACandidateMissedForOneFrameStartsCountingAgain) {
  const cv::Mat empty(frame_.size(), frame_.type(), cv::Scalar(90, 90, 90));
  EXPECT_TRUE(Step(frame_).events.empty());
  EXPECT_TRUE(Step(empty).events.empty());
  // Seen once more after the gap: one frame, not two, so not found yet.
  const FrameResult again = Step(frame_);
  EXPECT_TRUE(again.events.empty());
  EXPECT_TRUE(again.targets.empty());
  const FrameResult found = Step(frame_);
  ASSERT_EQ(found.events.size(), 1u);
  EXPECT_EQ(found.events[0].kind, TargetEventKind::Found);
}

TEST(ImageTrackerFilterTest, APageSeenAgainAfterAMissIsShownAtItsNewPlaceAtOnce) {
  struct Case {
    const char* name;
    double newX;  // where the page is after the missed frame
  };
  // A short step that tracking follows, and a long one that only recognition finds.
  for (const Case c : {Case{"ShortStep", 0.47}, Case{"LongStep", 0.62}}) {
    SCOPED_TRACE(c.name);
    TargetDatabase db;
    ASSERT_TRUE(db.AddTarget("box", Fixture("box.png"), 0.2).ok());
    ImageTracker tracker(db, Deterministic());
    std::vector<std::vector<PageTruth>> truth;
    const auto frames = Frames(BoxScript(9, R"({"frame": 0, "x": 0.45, "y": 0.5, "scale": 0.7}, {"frame": 5, "hidden": true},
        {"frame": 6, "x": )" + std::to_string(c.newX) + R"(})"),
                               &truth);
    ASSERT_EQ(frames.size(), 9u);
    for (int i = 0; i < 5; ++i) tracker.ProcessFrame(frames[size_t(i)], i / 30.0);
    const FrameResult missed = tracker.ProcessFrame(frames[5], 5 / 30.0);
    ASSERT_EQ(missed.targets.size(), 1u);
    EXPECT_TRUE(missed.targets[0].missing);
    const FrameResult back = tracker.ProcessFrame(frames[6], 6 / 30.0);
    ASSERT_EQ(back.targets.size(), 1u);
    EXPECT_FALSE(back.targets[0].missing);
    // Shown exactly where it is measured, not smoothed towards the old place.
    EXPECT_LT(detail::MaxCornerDistance(back.targets[0].corners, back.targets[0].rawCorners), 1e-9);
    EXPECT_LT(detail::MaxCornerDistance(back.targets[0].corners, truth[6][0].corners), 1.0);
  }
}

TEST(ImageTrackerQuadTest, OnlyCornersThatCanBeAPageAreShown) {
  struct Case {
    const char* name;
    Corners quad;
    bool showable;
  };
  using P = cv::Point2d;
  const Case cases[] = {
      {"Page", {P(100, 100), P(300, 110), P(290, 260), P(110, 250)}, true},
      {"SteepButSound", {P(200, 200), P(420, 200), P(480, 260), P(140, 260)}, true},
      {"Sliver", {P(100, 200), P(400, 200), P(400, 203), P(100, 203)}, false},
      {"Fold", {P(100, 100), P(300, 100), P(100, 250), P(300, 250)}, false},
      {"Mirrored", {P(300, 100), P(100, 100), P(100, 250), P(300, 250)}, false},
      {"Tiny", {P(100, 100), P(110, 100), P(110, 110), P(100, 110)}, false},
      {"CollapsedCorner", {P(100, 100), P(300, 100), P(300, 100), P(100, 250)}, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ImageTracker::ShowableQuad(c.quad, cv::Size(640, 480)), c.showable) << c.name;
  }
}

TEST(ImageTrackerQuadTest, APageTurnedEdgeOnIsLostAndNeverShownAsASliver) {
  TargetDatabase db;
  ASSERT_TRUE(db.AddTarget("box", Fixture("box.png"), 0.2).ok());
  ImageTracker tracker(db, Deterministic());
  std::vector<std::vector<PageTruth>> truth;
  const auto frames = Frames(BoxScript(14, R"({"frame": 0, "x": 0.5, "y": 0.5, "scale": 0.8}, {"frame": 3},
      {"frame": 8, "tilt": 89, "tiltAxis": 0})"),
                             &truth);
  bool lost = false, found = false;
  for (size_t i = 0; i < frames.size(); ++i) {
    const FrameResult r = tracker.ProcessFrame(frames[i], double(i) / 30);
    for (const auto& e : r.events) {
      found = found || e.kind == TargetEventKind::Found;
      lost = lost || e.kind == TargetEventKind::Lost;
    }
    for (const auto& t : r.targets) {
      if (!t.missing) {
        EXPECT_TRUE(ImageTracker::ShowableQuad(t.rawCorners, frames[i].size())) << "frame " << i;
      }
    }
  }
  EXPECT_TRUE(found);
  EXPECT_TRUE(lost);
}

TEST(RecognizerGateTest, TooFewInliersOrAnImplausibleQuadIsRefusedAtTheFirstCheck) {
  struct Case {
    const char* name;
    int inliers;
    Corners quad;
    bool accepted;
  };
  using P = cv::Point2d;
  const Corners page = {P(100, 100), P(300, 110), P(290, 260), P(110, 250)};
  const Case cases[] = {
      {"EnoughInliersAndAPage", 12, page, true},
      {"OneInlierShort", 11, page, false},
      {"NoInliers", 0, page, false},
      {"Sliver", 40, {P(100, 200), P(400, 200), P(400, 202), P(100, 202)}, false},
      {"Fold", 40, {P(100, 100), P(300, 100), P(100, 250), P(300, 250)}, false},
      {"Mirrored", 40, {P(300, 100), P(100, 100), P(100, 250), P(300, 250)}, false},
      {"SharpCorner", 40, {P(100, 100), P(500, 100), P(120, 110), P(100, 250)}, false},
      {"NotFinite", 40, {P(100, 100), P(std::numeric_limits<double>::infinity(), 100), P(300, 250), P(100, 250)}, false},
  };
  const double minArea = 0.004 * 640 * 480;
  for (const auto& c : cases) {
    EXPECT_EQ(detail::AcceptFit(c.inliers, 12, c.quad, minArea), c.accepted) << c.name;
  }
}

// Of matches that agree on turn and scale, those that also agree on where the page's centre lies are kept:
// true matches bunched on a corner of the page agree, look-alikes elsewhere do not.
TEST(RecognitionGateTest, MatchesThatAgreeOnThePagesPlaceAreKept) {
  const cv::Size page(400, 300);
  const double scale = 0.8, turn = 10.0;
  const double c = std::cos(turn * CV_PI / 180), sn = std::sin(turn * CV_PI / 180);
  auto toFrame = [&](cv::Point2f p) {
    return cv::Point2f(float(300 + scale * (c * p.x - sn * p.y)), float(120 + scale * (sn * p.x + c * p.y)));
  };
  std::vector<cv::Point2f> targetPoints;
  std::vector<cv::Vec2f> shapes;
  std::vector<cv::KeyPoint> frame;
  std::vector<std::pair<int, int>> matches;
  cv::RNG rng(3);
  // Eight true matches on the page's top-left quarter (the rest under a hand), with ORB-like errors.
  for (int i = 0; i < 8; ++i) {
    const cv::Point2f p(float(rng.uniform(10, 190)), float(rng.uniform(10, 140)));
    targetPoints.push_back(p);
    shapes.emplace_back(float(rng.uniform(0, 360)), 31.0f);
    const cv::Point2f f = toFrame(p) + cv::Point2f(float(rng.gaussian(1.0)), float(rng.gaussian(1.0)));
    frame.emplace_back(f, float(31 * scale * (1 + rng.gaussian(0.05))), float(shapes.back()[0] + turn + rng.gaussian(3.0)));
    matches.emplace_back(int(frame.size()) - 1, int(targetPoints.size()) - 1);
  }
  // Twelve look-alikes with the same turn and scale, matched to the wrong places of the page.
  for (int i = 0; i < 12; ++i) {
    targetPoints.emplace_back(float(rng.uniform(0, 400)), float(rng.uniform(0, 300)));
    shapes.emplace_back(float(rng.uniform(0, 360)), 31.0f);
    frame.emplace_back(cv::Point2f(float(rng.uniform(0, 640)), float(rng.uniform(0, 480))), float(31 * scale),
                       float(shapes.back()[0] + turn));
    matches.emplace_back(int(frame.size()) - 1, int(targetPoints.size()) - 1);
  }
  const auto kept = detail::SamePlaceMatches(matches, frame, targetPoints, shapes, page);
  int trueKept = 0;
  for (const auto& [f, t] : kept) trueKept += t < 8 ? 1 : 0;
  EXPECT_EQ(trueKept, 8);
  EXPECT_LE(kept.size() - size_t(trueKept), 2u);
  // Too few matches to vote with are passed through.
  const std::vector<std::pair<int, int>> few(matches.begin(), matches.begin() + 3);
  EXPECT_EQ(detail::SamePlaceMatches(few, frame, targetPoints, shapes, page).size(), 3u);
}

// A homography can be a flat rectangle seen by a camera only if the page's axes come out at right angles and
// equally long for some focal length; a fit that swings the hidden corners off breaks that.
TEST(RecognitionGateTest, OnlyHomographiesACameraCanMakeOfARectanglePass) {
  const cv::Size frame(640, 480);
  const double f = 554.0;  // 60 degrees across 640 px
  const cv::Matx33d k(f, 0, 319.5, 0, f, 239.5, 0, 0, 1);
  // A 400x300 px page, 0.4 m wide, seen at `tiltDeg` about the horizontal axis from 0.6 m.
  auto seen = [&](double tiltDeg, double rollDeg) {
    cv::Matx33d r;
    cv::Rodrigues(cv::Vec3d(tiltDeg * CV_PI / 180, 0, rollDeg * CV_PI / 180), r);
    const cv::Matx33d toMetres(0.001, 0, -0.2, 0, 0.001, -0.15, 0, 0, 1);
    const cv::Matx33d rt(r(0, 0), r(0, 1), 0, r(1, 0), r(1, 1), 0, r(2, 0), r(2, 1), 0.6);
    return k * rt * toMetres;
  };
  struct Case {
    const char* name;
    cv::Matx33d h;
    bool plausible;
  };
  const cv::Matx33d skewed = cv::Matx33d(1, 0.35, 0, 0, 1, 0, 0, 0, 1);
  const cv::Matx33d stretched = cv::Matx33d(1.5, 0, 0, 0, 1, 0, 0, 0, 1);
  const Case cases[] = {
      {"Frontal", seen(0, 0), true},
      {"TurnedInThePlane", seen(0, 30), true},
      {"Tilted45", seen(45, 5), true},
      {"Tilted70", seen(70, 0), true},
      {"FrontalButSkewed", seen(0, 0) * skewed, false},
      {"FrontalButStretched", seen(0, 0) * stretched, false},
  };
  for (const auto& c : cases) EXPECT_EQ(detail::PlausiblePagePose(c.h, frame), c.plausible) << c.name;
}

// Template points where the frame is flat (a hand, a clipped highlight) neither confirm nor refute a page:
// a page four fifths under a flat cover is aligned from the points left free, and only those count.
TEST(TemplateAlignerTest, APageMostlyUnderAFlatCoverIsAlignedFromWhatIsFree) {
  TargetDatabase db;
  ASSERT_TRUE(db.AddTarget("building", Fixture("building.jpg"), 0.2).ok());
  const TargetEntry& target = *db.Find(db.Ids().front());
  const cv::Mat page = cv::imread(Fixture("building.jpg"), cv::IMREAD_GRAYSCALE);
  const Corners truth = {cv::Point2d(120, 90), cv::Point2d(500, 110), cv::Point2d(490, 400), cv::Point2d(130, 380)};
  const cv::Matx33d h = detail::HomographyFromCorners(target.ImageCorners(), truth);
  cv::Mat frame(480, 640, CV_8U);
  cv::RNG rng(9);
  rng.fill(frame, cv::RNG::UNIFORM, 60, 140);
  cv::GaussianBlur(frame, frame, cv::Size(), 2.0);
  cv::warpPerspective(page, frame, cv::Mat(h), frame.size(), cv::INTER_LINEAR, cv::BORDER_TRANSPARENT);
  // Everything but a corner of the page is covered.
  const std::vector<cv::Point> cover = {cv::Point(250, 60), cv::Point(560, 60), cv::Point(560, 440),
                                        cv::Point(100, 440), cv::Point(100, 230), cv::Point(250, 230)};
  cv::fillPoly(frame, std::vector<std::vector<cv::Point>>{cover}, cv::Scalar(170));
  const cv::Matx33d estimate = cv::Matx33d(1, 0, 2.0, 0, 1, -1.5, 0, 0, 1) * h;
  detail::AlignSettings settings{12, 0.3, 2};
  EXPECT_EQ(detail::TemplateAligner::Align(frame, target, estimate, settings).usable, 120);  // every point in view
  settings.skipFlat = true;
  const auto r = detail::TemplateAligner::Align(frame, target, estimate, settings);
  ASSERT_TRUE(r.ok);
  // Only the points off the cover count, but never fewer than half of those in view.
  EXPECT_EQ(r.usable, 60);
  EXPECT_LT(detail::MaxCornerDistance(detail::TransformCorners(r.homography, target.ImageCorners()), truth), 3.0);
}

// Tracking keeps each page's template pyramid from frame to frame: an alignment with the kept pyramid is the
// alignment without it, also for a second page and for the pages of a database built anew.
// A page turning while a cover hides most of it: frame after frame, the hidden corners follow the free part's
// perspective a few pixels at a time instead of keeping the stale one, and never jump.
TEST(TemplateAlignerTest, TheHiddenCornersOfACoveredPageFollowItsPerspectiveStepByStep) {
  TargetDatabase db;
  ASSERT_TRUE(db.AddTarget("building", Fixture("building.jpg"), 0.2).ok());
  const TargetEntry& target = *db.Find(db.Ids().front());
  const cv::Mat page = cv::imread(Fixture("building.jpg"), cv::IMREAD_GRAYSCALE);
  const Corners truth = {cv::Point2d(120, 90), cv::Point2d(500, 110), cv::Point2d(490, 400), cv::Point2d(130, 380)};
  cv::Mat frame(480, 640, CV_8U);
  cv::RNG rng(9);
  rng.fill(frame, cv::RNG::UNIFORM, 60, 140);
  cv::GaussianBlur(frame, frame, cv::Size(), 2.0);
  cv::warpPerspective(page, frame, cv::Mat(detail::HomographyFromCorners(target.ImageCorners(), truth)), frame.size(),
                      cv::INTER_LINEAR, cv::BORDER_TRANSPARENT);
  cv::rectangle(frame, cv::Rect(265, 40, 300, 420), cv::Scalar(170), cv::FILLED);  // all but the left third
  // The last estimate has the page's old perspective: its right edge is shorter by 12 px.
  Corners stale = truth;
  stale[1] += cv::Point2d(-3, 6);
  stale[2] += cv::Point2d(-3, -6);
  cv::Matx33d h = detail::HomographyFromCorners(target.ImageCorners(), stale);
  detail::AlignSettings settings{14, 0.2, 2, 96, 11, 1};
  settings.affineWhenBunched = true;
  settings.skipFlat = true;
  double lastError = detail::MaxCornerDistance(stale, truth);
  for (int frameNo = 0; frameNo < 6; ++frameNo) {
    const auto r = detail::TemplateAligner::Align(frame, target, h, settings);
    ASSERT_TRUE(r.ok) << frameNo;
    const Corners before = detail::TransformCorners(h, target.ImageCorners());
    const Corners after = detail::TransformCorners(r.homography, target.ImageCorners());
    EXPECT_LT(detail::MaxCornerDistance(before, after), 6.0) << frameNo;  // no jump
    h = r.homography;
    lastError = detail::MaxCornerDistance(after, truth);
  }
  EXPECT_LT(lastError, 2.0);
}

TEST(TemplateAlignerTest, KeptTemplatePyramidsAlignAsFreshOnes) {
  const cv::Mat page = cv::imread(Fixture("building.jpg"), cv::IMREAD_GRAYSCALE);
  const Corners truth = {cv::Point2d(120, 90), cv::Point2d(500, 110), cv::Point2d(490, 400), cv::Point2d(130, 380)};
  auto alignBoth = [&](const TargetEntry& target, const cv::Mat& image) {
    const cv::Matx33d h = detail::HomographyFromCorners(target.ImageCorners(), truth);
    cv::Mat frame(480, 640, CV_8U, cv::Scalar(90));
    cv::warpPerspective(image, frame, cv::Mat(h), frame.size(), cv::INTER_LINEAR, cv::BORDER_TRANSPARENT);
    const cv::Matx33d estimate = cv::Matx33d(1, 0, 1.5, 0, 1, -1.0, 0, 0, 1) * h;
    detail::AlignSettings fresh;
    fresh.window = 11;
    fresh.flowLevels = 1;
    detail::AlignSettings kept = fresh;
    kept.keepTemplatePyramid = true;
    const auto a = detail::TemplateAligner::Align(frame, target, estimate, fresh);
    for (int i = 0; i < 2; ++i) {  // built, then taken from what is kept
      const auto b = detail::TemplateAligner::Align(frame, target, estimate, kept);
      ASSERT_TRUE(a.ok && b.ok);
      EXPECT_EQ(a.inliers, b.inliers);
      EXPECT_EQ(cv::norm(cv::Mat(a.homography), cv::Mat(b.homography), cv::NORM_INF), 0.0);
    }
    EXPECT_LT(detail::MaxCornerDistance(detail::TransformCorners(a.homography, target.ImageCorners()), truth), 1.0);
  };
  const cv::Mat box = cv::imread(Fixture("box_in_scene.png"), cv::IMREAD_GRAYSCALE);
  for (int round = 0; round < 2; ++round) {
    TargetDatabase db;
    ASSERT_TRUE(db.AddImage("building", page, 0.2, "building").ok());
    ASSERT_TRUE(db.AddImage("scene", box, 0.2, "scene").ok());
    alignBoth(*db.FindByName("building"), page);
    alignBoth(*db.FindByName("scene"), box);
  }
}

// Real photographs: the graffiti wall seen from two viewpoints, with the homography measured for them.
TEST(RecognitionRealPhotoTest, FindsAWallSeenFromAnotherViewpointWhereItsMeasuredHomographyPutsIt) {
  const std::string dir = "/usr/share/doc/opencv-doc/examples/data/";
  TargetDatabase db;
  ASSERT_TRUE(db.AddTarget("graf", dir + "graf1.png", 0.5).ok());
  ASSERT_TRUE(db.AddTarget("box", Fixture("box.png"), 0.2).ok());
  TrackerSettings s = Deterministic();
  s.framesBeforeFound = 1;
  ImageTracker tracker(db, s);
  const FrameResult r = tracker.ProcessFrame(cv::imread(dir + "graf3.png"), 0);
  ASSERT_EQ(r.targets.size(), 1u);
  EXPECT_EQ(r.targets[0].name, "graf");
  cv::FileStorage fs(dir + "H1to3p.xml", cv::FileStorage::READ);
  cv::Mat measured;
  fs["H13"] >> measured;
  ASSERT_FALSE(measured.empty());
  const cv::Matx33d h(measured);
  double worst = 0;
  for (double y = 100; y <= 540; y += 110) {
    for (double x = 100; x <= 700; x += 150) {
      const cv::Point2d expected = detail::Apply(h, {x, y});
      if (expected.x < 0 || expected.y < 0 || expected.x > 799 || expected.y > 639) continue;
      worst = std::max(worst, cv::norm(detail::Apply(r.targets[0].homography, {x, y}) - expected));
    }
  }
  EXPECT_LT(worst, 2.0);
}

}  // namespace
}  // namespace imagetarget
