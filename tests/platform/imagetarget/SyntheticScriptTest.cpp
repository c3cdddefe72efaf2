#include <algorithm>
#include <fstream>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "TestSupport.h"
#include "imagetarget/SyntheticScript.h"
#include "imagetarget/detail/Geometry.h"

namespace imagetarget {
namespace {

using test::Fixture;

std::optional<SyntheticScript> Parse(const std::string& json, std::string* error) {
  return SyntheticScript::FromJsonText(json, std::string(CATALIVE_SOURCE_DIR) + "/tests/fixtures/imagetarget", error);
}

TEST(SyntheticScriptTest, FrontalPageCornersFollowTheScript) {
  std::string error;
  // box.png is 324x223; at scale 1 and baseHeight 0.5 of a 480-pixel frame it is drawn 240 pixels tall.
  auto s = Parse(R"({"frames": 3, "pages": [{"image": "box.png", "keyframes": [
      {"frame": 0, "x": 0.5, "y": 0.5}, {"frame": 2, "x": 0.25, "y": 0.5, "hidden": true}]}]})", &error);
  ASSERT_TRUE(s) << error;
  EXPECT_EQ(s->Pages()[0].name, "box");
  std::vector<PageTruth> truth;
  const cv::Mat frame = s->Render(0, &truth);
  ASSERT_EQ(truth.size(), 1u);
  const double h = 240, w = 240.0 * 324 / 223;
  const cv::Point2d centre(319.5, 239.5);
  EXPECT_LT(cv::norm(truth[0].corners[0] - (centre + cv::Point2d(-w / 2, -h / 2))), 1e-6);
  EXPECT_LT(cv::norm(truth[0].corners[2] - (centre + cv::Point2d(w / 2, h / 2))), 1e-6);
  EXPECT_TRUE(truth[0].visible);
  // Halfway to the next keyframe; the hidden flag of a keyframe holds from that keyframe on.
  s->Render(1, &truth);
  EXPECT_NEAR((truth[0].corners[0].x + truth[0].corners[2].x) / 2, 0.375 * 640 - 0.5, 1e-6);
  EXPECT_TRUE(truth[0].visible);
  s->Render(2, &truth);
  EXPECT_FALSE(truth[0].visible);
  EXPECT_FALSE(truth[0].drawn);
}

TEST(SyntheticScriptTest, RenderingIsDeterministic) {
  std::string error;
  auto a = SyntheticScript::Load(Fixture("accuracy.json"), &error);
  auto b = SyntheticScript::Load(Fixture("accuracy.json"), &error);
  ASSERT_TRUE(a && b) << error;
  for (int i : {6, 32, 72}) EXPECT_EQ(cv::norm(a->Render(i, nullptr), b->Render(i, nullptr), cv::NORM_INF), 0.0) << i;
}

// Frames are kept from one to the next while nothing moves; whatever order frames are drawn in, and
// whether the script drew others before, each frame comes out the same.
TEST(SyntheticScriptTest, AFrameIsTheSameInAnyOrder) {
  std::string error;
  auto script = Parse(R"({"size": [320, 240], "frames": 14, "seed": 4, "noise": 2, "pages": [
      {"image": "box.png", "keyframes": [{"frame": 0, "x": 0.4, "tilt": 20}, {"frame": 4, "x": 0.4},
                                         {"frame": 8, "x": 0.6, "scale": 3, "roll": 30}, {"frame": 10, "hidden": true},
                                         {"frame": 11, "x": 0.5, "scale": 0.3, "hidden": false}]},
      {"image": "box.png", "target": false, "keyframes": [{"frame": 0, "x": 0.8, "y": 0.7, "scale": 0.4}]}],
    "effects": [{"from": 2, "to": 6, "highlight": {"x": 0.4, "radius": 0.1}},
                {"from": 3, "to": 5, "hand": {"x": 0.3, "y": 0.7, "moveX": 0.01}},
                {"from": 5, "to": 9, "subframes": 3, "vignette": 0.3, "bayer": true, "jpeg": 80},
                {"from": 12, "to": 13, "occlusion": [0.4, 0.4, 0.2, 0.2]}]})",
                      &error);
  ASSERT_TRUE(script) << error;
  std::vector<cv::Mat> inOrder;
  std::vector<std::vector<PageTruth>> truths;
  for (int i = 0; i < script->FrameCount(); ++i) {
    truths.emplace_back();
    inOrder.push_back(script->Render(i, &truths.back()));
  }
  for (int i = script->FrameCount() - 1; i >= 0; --i) {
    SCOPED_TRACE(i);
    const SyntheticScript fresh = *script;  // a copy starts with nothing kept
    std::vector<PageTruth> freshTruth, backwardsTruth;
    EXPECT_EQ(cv::norm(fresh.Render(i, &freshTruth), inOrder[size_t(i)], cv::NORM_INF), 0.0);
    EXPECT_EQ(cv::norm(script->Render(i, &backwardsTruth), inOrder[size_t(i)], cv::NORM_INF), 0.0);
    ASSERT_EQ(freshTruth.size(), 1u);
    ASSERT_EQ(backwardsTruth.size(), 1u);
    for (const auto* t : {&freshTruth[0], &backwardsTruth[0]}) {
      EXPECT_LT(detail::MaxCornerDistance(t->corners, truths[size_t(i)][0].corners), 1e-9);
      EXPECT_EQ(t->drawn, truths[size_t(i)][0].drawn);
      EXPECT_NEAR(t->occluded, truths[size_t(i)][0].occluded, 1e-9);
      EXPECT_NEAR(t->saturated, truths[size_t(i)][0].saturated, 1e-9);
    }
  }
  // The hand and the occluder cover part of the page, the highlight clips some of it.
  EXPECT_GT(truths[4][0].occluded, 0.0);
  EXPECT_GT(truths[12][0].occluded, 0.0);
  EXPECT_EQ(truths[1][0].occluded, 0.0);
  EXPECT_GT(truths[2][0].saturated, 0.0);
  EXPECT_FALSE(truths[10][0].drawn);
}

// With "tiltAxis" 0, a positive tilt turns the page's top edge towards the camera and a negative one away
// from it: the nearer edge is drawn longer, and the tracker's pose of the page puts it nearer too.
TEST(SyntheticScriptTest, APositiveTiltBringsTheTopEdgeNearer) {
  for (const double tilt : {40.0, -40.0}) {
    SCOPED_TRACE(tilt);
    test::TempDir dir;
    std::ofstream(dir.Path("tilted.json")) << R"({"frames": 8, "noise": 1, "pages": [{"image": ")" << Fixture("box.png")
                                           << R"(", "width": 0.2, "keyframes": [{"frame": 0, "scale": 1.2, "tilt": )"
                                           << tilt << R"(, "tiltAxis": 0}]}]})";
    const test::ScriptRun run = test::RunScript(dir.Path("tilted.json"));
    ASSERT_FALSE(run.frames.empty());
    ASSERT_EQ(run.frames.back().truth.size(), 1u);
    const Corners& c = run.frames.back().truth[0].corners;  // top-left, top-right, bottom-right, bottom-left
    const double top = cv::norm(c[1] - c[0]), bottom = cv::norm(c[2] - c[3]);
    if (tilt > 0) {
      EXPECT_GT(top, 1.1 * bottom);
    } else {
      EXPECT_LT(1.1 * top, bottom);
    }
    ASSERT_FALSE(run.results.back().targets.empty());
    const Pose& pose = run.results.back().targets[0].pose;
    ASSERT_TRUE(pose.valid);
    // Page frame: y runs down the left edge, so the top edge's middle is at y = -height/2.
    const double halfHeight = 0.5 * 0.2 * 223 / 324;
    const cv::Vec3d topMiddle = pose.rotation * cv::Vec3d(0, -halfHeight, 0) + pose.translation;
    const cv::Vec3d bottomMiddle = pose.rotation * cv::Vec3d(0, halfHeight, 0) + pose.translation;
    if (tilt > 0) {
      EXPECT_LT(topMiddle[2], bottomMiddle[2] - 0.02);
    } else {
      EXPECT_GT(topMiddle[2], bottomMiddle[2] + 0.02);
    }
  }
}

TEST(SyntheticScriptTest, BadScriptsAreRefusedWithAReason) {
  struct Case {
    const char* json;
    const char* fragment;
  };
  const Case cases[] = {
      {"[1, 2]", "not valid JSON"},
      {R"({"frames": 0, "pages": []})", "\"frames\""},
      {R"({"frames": 5})", "bad or missing field"},
      {R"({"frames": 5, "size": [8, 8], "pages": []})", "\"size\""},
      {R"({"frames": 5, "pages": [{"image": "nothing.png", "keyframes": [{"frame": 0}]}]})", "does not exist"},
      {R"({"frames": 5, "pages": [{"image": "box.png", "keyframes": []}]})", "no keyframes"},
      {R"({"frames": 5, "pages": [{"image": "box.png", "keyframes": [{"frame": 3}, {"frame": 1}]}]})", "increasing"},
      {R"({"frames": 5, "pages": [{"image": "box.png", "keyframes": [{"x": 1}]}]})", "bad or missing field"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(Parse(c.json, &error)) << c.json;
    EXPECT_NE(error.find(c.fragment), std::string::npos) << c.json << " -> " << error;
  }
}

}  // namespace
}  // namespace imagetarget

namespace imagetarget {
namespace {

TEST(SyntheticScriptTest, NumbersOutOfRangeAreRefusedBeforeConversion) {
  struct Case {
    const char* name;
    const char* json;
    const char* fragment;
  };
  const std::string page = R"("pages": [{"image": "box.png", "keyframes": [{"frame": 0}]}])";
  const Case cases[] = {
      {"HugeHeight", R"({"frames": 5, "size": [640, 1e20], "pages": []})", "\"size\" must hold numbers between 16 and 8000"},
      {"SizeNotANumber", R"({"frames": 5, "size": [640, "x"], "pages": []})", "\"size\" must hold numbers"},
      {"HugeFrameCount", R"({"frames": 1e20, "pages": []})", "\"frames\" must be a whole number from 1 to 1000000"},
      {"FractionalFrameCount", R"({"frames": 2.5, "pages": []})", "\"frames\" must be a whole number"},
      {"NegativeSeed", R"({"frames": 5, "seed": -1, "pages": []})", "\"seed\" must be a whole number from 0 to 4294967295"},
      {"NegativeFps", R"({"frames": 5, "fps": -3, "pages": []})", "\"fps\" must be between 0.1 and 1000"},
      {"HugeKeyframe", R"({"frames": 5, "pages": [{"image": "box.png", "keyframes": [{"frame": 1e20}]}]})",
       "\"frame\" of a keyframe of page 'box' must be a whole number"},
      {"NegativeHugeKeyframe", R"({"frames": 5, "pages": [{"image": "box.png", "keyframes": [{"frame": -1e20}]}]})",
       "\"frame\" of a keyframe of page 'box' must be a whole number"},
      {"HugeEffectStart", R"({"frames": 5, "pages": [], "effects": [{"from": 1e20}]})", "\"from\" of an effect must be a whole number"},
      {"HugeEffectEnd", R"({"frames": 5, "pages": [], "effects": [{"to": -1e20}]})", "\"to\" of an effect must be a whole number"},
      {"JpegQualityAbove100", R"({"frames": 5, "pages": [], "effects": [{"jpeg": 101}]})", "\"jpeg\" of an effect must be"},
      {"TiltOfNinetyDegrees", R"({"frames": 5, "pages": [{"image": "box.png", "keyframes": [{"frame": 0, "tilt": 90}]}]})",
       "\"tilt\" of page 'box' must be between -89 and 89"},
      {"HandSizeNotANumber", R"({"frames": 5, "pages": [], "effects": [{"hand": {"size": "big"}}]})", "\"size\" of a hand must be a number"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    EXPECT_FALSE(Parse(c.json, &error));
    EXPECT_NE(error.find(c.fragment), std::string::npos) << error;
  }
  std::string error;
  EXPECT_TRUE(Parse(R"({"frames": 1000000, "seed": 4294967295, )" + page + "}", &error)) << error;
}

// One frontal page in the middle of a grey frame, with the effects given.
cv::Mat RenderWith(const std::string& effects, std::vector<PageTruth>* truth, const std::string& pageExtra = "") {
  std::string error;
  auto s = Parse(R"({"frames": 2, "seed": 5, "background": {"gray": 90}, "pages": [{"image": "box.png", )" + pageExtra +
                     R"("keyframes": [{"frame": 0, "x": 0.5, "y": 0.5, "scale": 1.2}]}], "effects": [)" + effects + "]}",
                 &error);
  EXPECT_TRUE(s) << error;
  if (!s) return {};
  cv::Mat gray;
  cv::cvtColor(s->Render(0, truth), gray, cv::COLOR_BGR2GRAY);
  return gray;
}

double Brightness(const cv::Mat& gray, cv::Point2d p) { return gray.at<uchar>(cv::Point(int(p.x), int(p.y))); }

TEST(SyntheticScriptTest, CameraAndHandEffectsShowWhereTheyShould) {
  std::vector<PageTruth> plainTruth;
  const cv::Mat plain = RenderWith("", &plainTruth);
  ASSERT_EQ(plainTruth.size(), 1u);
  const auto& c = plainTruth[0].corners;
  const cv::Point2d centre = (c[0] + c[2]) * 0.5;
  EXPECT_EQ(plainTruth[0].occluded, 0.0);

  // A hand over the lower half of the page covers part of it; its shadow darkens the page beside it.
  std::vector<PageTruth> t;
  const cv::Mat hand = RenderWith(R"({"from": 0, "to": 1, "hand": {"x": 0.5, "y": 0.75, "angle": -90, "size": 0.3,
      "shadow": 0.6, "shadowX": 0.0, "shadowY": -0.06}})", &t);
  EXPECT_GT(t[0].occluded, 0.15);
  EXPECT_LT(t[0].occluded, 0.8);
  // A highlight on the page clips it to white there, and nowhere off the page.
  const cv::Mat glossy = RenderWith(R"({"from": 0, "to": 1, "highlight": {"x": 0.5, "y": 0.5, "radius": 0.05, "strength": 500}})", &t);
  EXPECT_GT(t[0].saturated, 0.02);
  EXPECT_GE(Brightness(glossy, centre), 250);
  EXPECT_NEAR(Brightness(glossy, {5, 5}), Brightness(plain, {5, 5}), 3);
  // Vignetting darkens the corners of the frame, not its centre.
  const cv::Mat vignette = RenderWith(R"({"from": 0, "to": 1, "vignette": 0.5})", &t);
  EXPECT_LT(Brightness(vignette, {2, 2}), 0.6 * Brightness(plain, {2, 2}));
  EXPECT_NEAR(Brightness(vignette, {320, 240}), Brightness(plain, {320, 240}), 3);
  // Noise on a Bayer mosaic, demosaiced, and JPEG: the frame changes by about the noise, the page stays.
  const cv::Mat sensor = RenderWith(R"({"from": 0, "to": 1, "bayer": true, "noise": 8, "jpeg": 60})", &t);
  cv::Mat diff;
  cv::absdiff(sensor, plain, diff);
  EXPECT_GT(cv::mean(diff)[0], 2.0);
  EXPECT_LT(cv::mean(diff)[0], 15.0);
  // Paper margin: white around the picture, the truth still the picture's corners.
  const cv::Mat margin = RenderWith("", &t, R"("margin": 0.1, )");
  EXPECT_LT(detail::MaxCornerDistance(t[0].corners, plainTruth[0].corners), 1e-9);
  EXPECT_GE(Brightness(margin, c[0] + cv::Point2d(-8, -8)), 225);
  EXPECT_NEAR(Brightness(plain, c[0] + cv::Point2d(-8, -8)), 90, 2);
}

TEST(SyntheticScriptTest, SubExposuresBlurAMovingPageAroundItsTruePlace) {
  std::string error;
  const std::string base = R"({"frames": 10, "background": {"gray": 40}, "pages": [{"image": "box.png", "keyframes": [
      {"frame": 0, "x": 0.3, "y": 0.5}, {"frame": 10, "x": 0.7, "y": 0.5}]}])";
  auto still = Parse(base + "}", &error);
  auto blurred = Parse(base + R"(, "effects": [{"from": 0, "to": 9, "subframes": 7, "exposure": 1.0}]})", &error);
  ASSERT_TRUE(still && blurred) << error;
  std::vector<PageTruth> a, b;
  cv::Mat sharp, smeared;
  cv::cvtColor(still->Render(5, &a), sharp, cv::COLOR_BGR2GRAY);
  cv::cvtColor(blurred->Render(5, &b), smeared, cv::COLOR_BGR2GRAY);
  EXPECT_LT(detail::MaxCornerDistance(a[0].corners, b[0].corners), 1e-9);
  // The page moves 25.6 px a frame: the left edge is a ramp about that wide, centred on the true edge.
  const int y = 240;
  const double edge = a[0].corners[0].x;
  auto at = [&](const cv::Mat& m, double x) { return double(m.at<uchar>(y, int(std::lround(x)))); };
  EXPECT_NEAR(at(sharp, edge - 6), 40, 3);
  EXPECT_GT(at(smeared, edge - 6), 45);
  EXPECT_NEAR(at(smeared, edge - 16), 40, 3);
}

// A shutter integrates continuously: a fast page's edge is one even ramp, not a staircase of a few sharp
// copies of the page (which a tracker could lock on), however few sub-exposures the script asks for.
TEST(SyntheticScriptTest, AFastPageSmearsEvenlyWithFewSubExposures) {
  test::TempDir dir;
  cv::imwrite(dir.Path("flat.png"), cv::Mat(150, 200, CV_8UC3, cv::Scalar::all(200)));
  std::string error;
  // 60 px a frame with the shutter open all of it.
  auto s = SyntheticScript::FromJsonText(R"({"frames": 10, "background": {"gray": 40}, "pages": [{"image": "flat.png",
      "keyframes": [{"frame": 0, "x": 0.2, "y": 0.5}, {"frame": 10, "x": 1.1375, "y": 0.5}]}],
      "effects": [{"from": 0, "to": 9, "subframes": 3, "exposure": 1.0}]})", dir.Root().string(), &error);
  ASSERT_TRUE(s) << error;
  std::vector<PageTruth> truth;
  cv::Mat frame;
  cv::cvtColor(s->Render(3, &truth), frame, cv::COLOR_BGR2GRAY);
  const double edge = truth[0].corners[0].x, speed = 60.0;
  const int y = 240;
  double worst = 0;
  for (int x = int(edge - 0.5 * speed) - 4; x <= int(edge + 0.5 * speed) + 4; ++x) {
    // Share of the exposure in which the page covers the pixel: its left edge sweeps edge -/+ speed / 2.
    const double covered = std::clamp((x - edge) / speed + 0.5, 0.0, 1.0);
    worst = std::max(worst, std::abs(frame.at<uchar>(y, x) - (40 + 160 * covered)));
  }
  EXPECT_LT(worst, 8.0);
}

TEST(SyntheticScriptTest, PicturesThatAreNoTargetsAreDrawnButNotListed) {
  std::string error;
  auto s = Parse(R"({"frames": 1, "background": {"gray": 90, "clutter": ["fruits.jpg"], "count": 4}, "pages": [
      {"image": "box.png", "keyframes": [{"frame": 0, "x": 0.3}]},
      {"image": "home.jpg", "target": false, "keyframes": [{"frame": 0, "x": 0.75}]}]})", &error);
  ASSERT_TRUE(s) << error;
  ASSERT_EQ(s->Pages().size(), 1u);
  EXPECT_EQ(s->Pages()[0].name, "box");
  std::vector<PageTruth> truth;
  cv::Mat frame;
  cv::cvtColor(s->Render(0, &truth), frame, cv::COLOR_BGR2GRAY);
  ASSERT_EQ(truth.size(), 1u);
  // The picture and the clutter give the frame texture where a grey background would be flat.
  cv::Scalar mean, spread;
  cv::meanStdDev(frame(cv::Rect(420, 140, 120, 120)), mean, spread);
  EXPECT_GT(spread[0], 10.0);
}

}  // namespace
}  // namespace imagetarget
