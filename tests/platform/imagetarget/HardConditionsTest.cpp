// The tracker on pages held the way people hold catalogues: glossy, tilted, dark; on synthetic sequences
// with camera effects and on real photographs.

#include <algorithm>
#include <cmath>
#include <fstream>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "TestSupport.h"
#include "imagetarget/ImageTracker.h"
#include "imagetarget/PlainOrbBaseline.h"
#include "imagetarget/TargetDatabase.h"
#include "imagetarget/TrackingEvaluator.h"

namespace imagetarget {
namespace {

using test::Fixture;

TrackerSettings Deterministic() {
  TrackerSettings s;
  s.recognitionBudgetMs = 1e6;  // sanitizer builds are slow; no time budget, so results don't depend on speed
  return s;
}

// Eight frames of home.jpg drifting slowly in front of cluttered pictures, through a camera with Bayer noise,
// JPEG and vignetting, plus the condition's own page pose and effects.
std::string Script(const std::string& pose, const std::string& effects) {
  const std::string dir = Fixture("");
  return R"({"frames": 8, "seed": 12, "baseHeight": 0.5,
    "background": {"image": ")" + dir + R"(fruits.jpg", "clutter": [")" + dir + R"(building.jpg", ")" + dir +
         R"(box_in_scene.png"], "count": 6},
    "pages": [{"name": "home", "image": ")" + dir + R"(home.jpg", "keyframes": [{"frame": 0, "x": 0.48, "y": 0.5, )" + pose +
         R"(}, {"frame": 7, "x": 0.52, "y": 0.49}]}],
    "effects": [{"from": 0, "to": 7, "bayer": true, "noise": 3, "jpeg": 85, "vignette": 0.15})" + effects + "]}";
}

// One page, found within `maxToFound` frames of coming into view, kept in all but `missed` of its frames,
// never reported anywhere else, and where it is.
void ExpectFoundAndKept(const EvaluationSummary& s, int maxToFound, int missed) {
  ASSERT_EQ(s.framesToFound.size(), 1u) << "never found";
  EXPECT_GE(s.framesToFound[0], 0);
  EXPECT_LE(s.framesToFound[0], maxToFound);
  EXPECT_GE(s.foundPageFrames, s.visiblePageFrames - missed);
  EXPECT_EQ(s.falsePositiveFrames, 0);
  EXPECT_EQ(s.falseFoundEvents, 0);
  EXPECT_LE(s.medianCornerError, 1.5);
}

TEST(HardConditionsTest, GlossyTiltedAndDarkPagesAreFoundAndFollowed) {
  struct Case {
    const char* name;
    std::string pose;
    std::string effects;
  };
  const Case cases[] = {
      {"GlossyHighlight", R"("scale": 1.1)",
       R"(, {"from": 0, "to": 7, "highlight": {"x": 0.42, "y": 0.45, "radius": 0.08, "strength": 420, "moveX": 0.005}})"},
      {"ModerateTilt", R"("scale": 1.1, "tilt": 45, "tiltAxis": 20)", ""},
      {"LowLightAndNoise", R"("scale": 1.1)", R"(, {"from": 0, "to": 7, "light": 0.3, "noise": 12})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    {
      std::ofstream(dir.Path("script.json")) << Script(c.pose, c.effects);
    }
    const auto run = test::RunScript(dir.Path("script.json"), Deterministic());
    // Found from the second frame on (two frames make a page found) and never anywhere else.
    ExpectFoundAndKept(run.summary, 2, 2);
  }
}

// A found page that a hand then covers by more than half while it moves stays tracked where it is: the
// points the hand leaves free carry it, without the hidden corners swinging off.
TEST(HardConditionsTest, APageHalfUnderAHandStaysTracked) {
  const std::string dir = Fixture("");
  test::TempDir temp;
  {
    std::ofstream(temp.Path("script.json")) << R"({"frames": 24, "seed": 5, "baseHeight": 0.5,
      "background": {"image": ")" + dir + R"(fruits.jpg", "clutter": [")" + dir + R"(building.jpg"], "count": 4},
      "pages": [{"name": "home", "image": ")" + dir + R"(home.jpg", "keyframes": [
        {"frame": 0, "x": 0.44, "y": 0.5, "scale": 1.0, "tilt": 10, "ease": "smooth"},
        {"frame": 23, "x": 0.56, "y": 0.47, "scale": 1.05, "tilt": 14, "tiltAxis": 20, "roll": 5}]}],
      "effects": [{"from": 0, "to": 23, "bayer": true, "noise": 3, "jpeg": 85, "vignette": 0.15},
        {"from": 4, "to": 23, "hand": {"x": 0.66, "y": 0.64, "angle": -120, "size": 0.34}}]})";
  }
  const auto run = test::RunScript(temp.Path("script.json"), Deterministic());
  double mostHidden = 0;
  for (const auto& frame : run.frames) {
    for (const auto& p : frame.truth) mostHidden = std::max(mostHidden, p.occluded);
  }
  EXPECT_GT(mostHidden, 0.38);  // the hand does cover some 40% of the page
  const auto& s = run.summary;
  ASSERT_EQ(s.framesToFound.size(), 1u);
  EXPECT_LE(s.framesToFound[0], 2);
  EXPECT_GE(s.foundPageFrames, s.visiblePageFrames - 2);
  EXPECT_EQ(s.falsePositiveFrames, 0);
  EXPECT_LE(s.p95CornerError, 6.0);
}

// A page moving and turning under a hand held still: the points on the skin follow the hand, not the page, and
// must not pull the page's motion towards standing still (which swung its hidden corners 13-22 px off).
TEST(HardConditionsTest, APageMovingUnderAStillHandIsNotPulledByTheHand) {
  const std::string dir = Fixture("");
  test::TempDir temp;
  {
    std::ofstream(temp.Path("script.json")) << R"({"frames": 40, "seed": 1, "baseHeight": 0.5,
      "background": {"image": ")" + dir + R"(fruits.jpg", "clutter": [")" + dir + R"(building.jpg"], "count": 4},
      "pages": [{"name": "home", "image": ")" + dir + R"(home.jpg", "keyframes": [
        {"frame": 0, "x": 0.44, "y": 0.5, "scale": 1.0, "tilt": 10, "ease": "smooth"},
        {"frame": 20, "x": 0.56, "y": 0.47, "scale": 1.05, "tilt": 16, "tiltAxis": 20, "roll": 5, "ease": "smooth"},
        {"frame": 39, "x": 0.48, "y": 0.52, "scale": 0.95, "tilt": 8, "tiltAxis": 0, "roll": -3}]}],
      "effects": [{"from": 0, "to": 39, "bayer": true, "noise": 3, "jpeg": 85, "vignette": 0.15},
        {"from": 3, "to": 39, "hand": {"x": 0.62, "y": 0.64, "angle": -120, "size": 0.34}}]})";
  }
  const auto run = test::RunScript(temp.Path("script.json"), Deterministic());
  const auto& s = run.summary;
  EXPECT_GE(s.foundPageFrames, s.visiblePageFrames - 2);
  EXPECT_EQ(s.falsePositiveFrames, 0);
  EXPECT_LE(s.p95CornerError, 4.0);
}

// A page already under a hand when it comes into view is found from what the hand leaves free: a few true
// matches bunched on one side, outnumbered by look-alikes in the crowd's repetitive texture, and a template
// alignment in which the points under the hand neither confirm nor refute the page.
TEST(HardConditionsTest, APageUnderAHandFromTheStartIsFoundAndKept) {
  const std::string dir = Fixture(""), doc = "/usr/share/doc/opencv-doc/examples/data/";
  for (const int seed : {5, 7}) {
    SCOPED_TRACE(seed);
    test::TempDir temp;
    {
      std::ofstream(temp.Path("script.json")) << R"({"frames": 24, "seed": )" + std::to_string(seed) + R"(, "baseHeight": 0.5,
        "background": {"image": ")" + dir + R"(fruits.jpg", "count": 10, "clutter": [")" + doc + R"(aero1.jpg", ")" + doc +
          R"(stuff.jpg", ")" + doc + R"(board.jpg", ")" + doc + R"(apple.jpg", ")" + doc + R"(orange.jpg", ")" + dir + R"(fruits.jpg"]},
        "pages": [{"name": "messi", "image": ")" + doc + R"(messi5.jpg", "keyframes": [
          {"frame": 0, "x": 0.46, "y": 0.52, "scale": 1.0, "tilt": 10, "roll": -4, "ease": "smooth"},
          {"frame": 23, "x": 0.54, "y": 0.48, "scale": 1.05, "tilt": 13, "tiltAxis": 10, "roll": 4}]}],
        "effects": [{"from": 0, "to": 23, "bayer": true, "noise": 3, "jpeg": 85, "vignette": 0.15},
          {"from": 0, "to": 23, "hand": {"x": 0.62, "y": 0.66, "angle": -120, "size": 0.36}}]})";
    }
    const auto run = test::RunScript(temp.Path("script.json"), Deterministic());
    double leastHidden = 1;
    for (const auto& frame : run.frames) {
      for (const auto& p : frame.truth) leastHidden = std::min(leastHidden, p.occluded);
    }
    EXPECT_GT(leastHidden, 0.38);  // the hand covers some 40% of the page in every frame
    // Found, and kept, in all but a few frames (without looking past the hand it was found in 2 to 5 of 24).
    ExpectFoundAndKept(run.summary, 2, 6);
  }
}

// The real photograph of the box in a scene, made dark and noisy as a phone in a dim room would see it.
TEST(HardConditionsTest, ARealPhotoInLowLightIsFoundWhereItIs) {
  TargetDatabase db;
  ASSERT_TRUE(db.AddTarget("box", Fixture("box.png"), 0.2).ok());
  ASSERT_TRUE(db.AddTarget("home", Fixture("home.jpg"), 0.2).ok());
  TrackerSettings s = Deterministic();
  s.framesBeforeFound = 1;
  ImageTracker tracker(db, s);
  cv::Mat scene = cv::imread(Fixture("box_in_scene.png"), cv::IMREAD_GRAYSCALE), dim, noise(scene.size(), CV_32F);
  ASSERT_FALSE(scene.empty());
  cv::RNG rng(7);
  rng.fill(noise, cv::RNG::NORMAL, 0, 12);
  scene.convertTo(dim, CV_32F, 0.3);
  dim += noise;
  dim.convertTo(dim, CV_8U);
  const FrameResult r = tracker.ProcessFrame(dim, 0);
  ASSERT_EQ(r.targets.size(), 1u);
  EXPECT_EQ(r.targets[0].name, "box");
  // The box's corners in this photo, as measured for the recognition test, within a few pixels.
  const Corners truth = {cv::Point2d(117.60, 160.20), cv::Point2d(284.70, 175.17), cv::Point2d(267.47, 298.18),
                         cv::Point2d(89.67, 271.76)};
  for (size_t i = 0; i < 4; ++i) EXPECT_LT(cv::norm(r.targets[0].corners[i] - truth[i]), 4.0) << "corner " << i;
}

// Pages at 70 degrees, steeper than the features of a page or of its 55-degree views reach: a photo of a
// footballer tilted about an axis between those of the steep views, and a building facade whose rows of
// windows repeat, so that a pose a window off over part of the facade fits its features almost as well.
// Both are found, and the facade only where it is.
TEST(HardConditionsTest, SteepPagesAreFoundAndARepeatingFacadeOnlyWhereItIs) {
  const std::string dir = Fixture(""), doc = "/usr/share/doc/opencv-doc/examples/data/";
  struct Case {
    const char* name;
    std::string image;
    int axis;
  };
  // Found in none of these frames (messi, building at 50 degrees) or in fewer (building at 90) before the
  // steep views were searched.
  const Case cases[] = {{"messi", doc + "messi5.jpg", 30}, {"messi", doc + "messi5.jpg", 60},
                        {"building", dir + "building.jpg", 50}, {"building", dir + "building.jpg", 90}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.name << " about " << c.axis);
    test::TempDir temp;
    {
      std::ofstream(temp.Path("script.json")) << R"({"frames": 10, "seed": 36, "baseHeight": 0.5,
        "background": {"image": ")" + dir + R"(fruits.jpg", "count": 10, "clutter": [")" + doc + R"(aero1.jpg", ")" + doc +
          R"(stuff.jpg", ")" + doc + R"(board.jpg", ")" + dir + R"(fruits.jpg"]},
        "pages": [{"name": ")" + c.name + R"(", "image": ")" + c.image + R"(", "width": 0.21, "keyframes": [
          {"frame": 0, "x": 0.46, "y": 0.52, "scale": 1.0, "tilt": 70, "tiltAxis": )" + std::to_string(c.axis) + R"(, "roll": -4,
           "ease": "smooth"},
          {"frame": 9, "x": 0.5, "y": 0.5, "scale": 1.0, "tilt": 71, "tiltAxis": )" + std::to_string(c.axis + 3) + R"(, "roll": 0}]}],
        "effects": [{"from": 0, "to": 10, "bayer": true, "noise": 3, "jpeg": 85, "vignette": 0.15}]})";
    }
    const auto run = test::RunScript(temp.Path("script.json"), Deterministic());
    ExpectFoundAndKept(run.summary, 4, 5);
  }
}

// A lamp's reflection on a glossy box in a real photo: a clipped core and a wide glow that, left in, turns
// the comparisons of every feature under it. The glow is drawn as light adds it (before the sensor clips).
TEST(HardConditionsTest, ARealPhotoUnderAGlossyHighlightIsFoundWhereItIs) {
  struct Case {
    const char* name;
    cv::Point2d centre;
    double sigma;     // pixels
    double strength;  // grey levels added at the centre
    double light;     // the scene's exposure
  };
  const Case cases[] = {
      {"OnTheMiddle", {185, 222}, 24, 320, 0.8},
      {"DimRoom", {190, 230}, 20, 260, 0.5},
      {"DimmerAndWeaker", {200, 215}, 22, 240, 0.45},
      {"LowAndSharp", {170, 240}, 18, 260, 0.55},
      {"NearTheLeftEdge", {165, 235}, 16, 280, 0.6},
  };
  const Corners truth = {cv::Point2d(117.60, 160.20), cv::Point2d(284.70, 175.17), cv::Point2d(267.47, 298.18),
                         cv::Point2d(89.67, 271.76)};
  const cv::Mat scene = cv::imread(Fixture("box_in_scene.png"), cv::IMREAD_GRAYSCALE);
  ASSERT_FALSE(scene.empty());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TargetDatabase db;
    ASSERT_TRUE(db.AddTarget("box", Fixture("box.png"), 0.2).ok());
    ASSERT_TRUE(db.AddTarget("home", Fixture("home.jpg"), 0.2).ok());
    TrackerSettings s = Deterministic();
    s.framesBeforeFound = 1;
    ImageTracker tracker(db, s);
    cv::Mat lit(scene.size(), CV_32F), noise(scene.size(), CV_32F);
    scene.convertTo(lit, CV_32F, c.light);
    for (int y = 0; y < lit.rows; ++y) {
      for (int x = 0; x < lit.cols; ++x) {
        const double d2 = (x - c.centre.x) * (x - c.centre.x) + (y - c.centre.y) * (y - c.centre.y);
        lit.at<float>(y, x) += float(c.strength * std::exp(-d2 / (2 * c.sigma * c.sigma)));
      }
    }
    cv::RNG rng(3);
    rng.fill(noise, cv::RNG::NORMAL, 0, 3);
    lit += noise;
    cv::Mat frame;
    lit.convertTo(frame, CV_8U);  // clips as a sensor does
    const FrameResult r = tracker.ProcessFrame(frame, 0);
    ASSERT_EQ(r.targets.size(), 1u);
    EXPECT_EQ(r.targets[0].name, "box");
    for (size_t i = 0; i < 4; ++i) EXPECT_LT(cv::norm(r.targets[0].corners[i] - truth[i]), 4.0) << "corner " << i;
  }
}

TEST(PlainOrbBaselineTest, FindsTheBoxInARealPhotoAndNothingInAnother) {
  TargetDatabase db;
  ASSERT_TRUE(db.AddTarget("box", Fixture("box.png"), 0.2).ok());
  ASSERT_TRUE(db.AddTarget("home", Fixture("home.jpg"), 0.2).ok());
  PlainOrbBaseline baseline(db);
  const FrameResult hit = baseline.ProcessFrame(cv::imread(Fixture("box_in_scene.png")));
  ASSERT_EQ(hit.targets.size(), 1u);
  EXPECT_EQ(hit.targets[0].name, "box");
  ASSERT_EQ(hit.events.size(), 1u);
  EXPECT_EQ(hit.events[0].kind, TargetEventKind::Found);
  EXPECT_LT(cv::norm(hit.targets[0].corners[0] - cv::Point2d(117.6, 160.2)), 6.0);
  const FrameResult miss = baseline.ProcessFrame(cv::imread(Fixture("fruits.jpg")));
  EXPECT_TRUE(miss.targets.empty());
  ASSERT_EQ(miss.events.size(), 1u);
  EXPECT_EQ(miss.events[0].kind, TargetEventKind::Lost);
}

TEST(TrackingEvaluatorTest, JitterIsTheSpreadOfTheShownCornersWhileThePageStandsStill) {
  TrackingEvaluator evaluator;
  const Corners truth = {cv::Point2d(100, 100), cv::Point2d(300, 100), cv::Point2d(300, 250), cv::Point2d(100, 250)};
  // Still for six frames with the shown corners 0.2 px either side of one place; then the page moves.
  for (int i = 0; i < 8; ++i) {
    CameraFrame frame;
    frame.index = i;
    frame.hasTruth = true;
    PageTruth t;
    t.name = "p";
    t.drawn = t.visible = true;
    t.corners = truth;
    if (i >= 6) {
      for (auto& c : t.corners) c.x += 10.0 * (i - 5);
    }
    frame.truth = {t};
    FrameResult r;
    TrackedTarget shown;
    shown.name = "p";
    shown.corners = t.corners;
    if (i < 6) {
      for (auto& c : shown.corners) c.x += (i % 2 == 0 ? 0.2 : -0.2);
    }
    r.targets = {shown};
    evaluator.Add(frame, r);
  }
  const EvaluationSummary s = evaluator.Summary();
  // The first frame starts the run (its truth differs from nothing before); five still frames follow.
  EXPECT_EQ(s.stillPageFrames, 5);
  EXPECT_NEAR(s.jitterRms, 0.196, 0.01);
  EXPECT_EQ(s.falsePositiveFrames, 0);
}

}  // namespace
}  // namespace imagetarget
