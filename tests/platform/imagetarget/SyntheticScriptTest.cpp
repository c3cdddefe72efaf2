#include <gtest/gtest.h>

#include "TestSupport.h"
#include "imagetarget/SyntheticScript.h"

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
