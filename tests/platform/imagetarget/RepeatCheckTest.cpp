// A page with a repeating pattern (a real building facade) seen steeply: the pose shifted or stretched by one
// period of its windows is told apart from the true one.

#include <fstream>

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include "TestSupport.h"
#include "imagetarget/CameraSource.h"
#include "imagetarget/TargetDatabase.h"
#include "imagetarget/detail/Geometry.h"
#include "imagetarget/detail/RepeatCheck.h"

namespace imagetarget {
namespace {

using detail::RepeatCheck;
using test::Fixture;

// One frame of the facade (or `page`) tilted by 70 degrees in front of a busy picture, with its true pose.
struct SteepFrame {
  cv::Mat grey;
  cv::Matx33d truth;
};

SteepFrame RenderSteep(const std::string& page, cv::Size pageSize, int tiltAxis) {
  test::TempDir dir;
  {
    std::ofstream(dir.Path("script.json")) << R"({"frames": 1, "seed": 3, "baseHeight": 0.5,
      "background": {"image": ")" + Fixture("fruits.jpg") + R"("},
      "pages": [{"name": "page", "image": ")" + page + R"(", "width": 0.21, "keyframes": [
        {"frame": 0, "x": 0.5, "y": 0.5, "scale": 1.05, "tilt": 70, "tiltAxis": )" + std::to_string(tiltAxis) + R"(}]}],
      "effects": [{"from": 0, "to": 1, "bayer": true, "noise": 3, "jpeg": 85}]})";
  }
  auto source = CameraSource::Open("synthetic:" + dir.Path("script.json"));
  SteepFrame out;
  CameraFrame frame;
  if (!source || !source->Read(frame) || frame.truth.empty()) {
    ADD_FAILURE() << "no frame";
    return out;
  }
  cv::cvtColor(frame.image, out.grey, cv::COLOR_BGR2GRAY);
  out.truth = detail::HomographyFromCorners(detail::ImageCorners(pageSize), frame.truth[0].corners);
  return out;
}

TEST(RepeatCheckTest, FindsTheFacadesPeriodsAndNoneOnPagesWithoutThem) {
  TargetDatabase db;
  const auto building = db.AddTarget("building", Fixture("building.jpg"), 0.2);
  ASSERT_TRUE(building.ok()) << building.error;
  EXPECT_GE(db.Find(building.id)->repeats.size(), 2u);
  for (const char* page : {"home.jpg", "box.png", "fruits.jpg"}) {
    const auto r = db.AddTarget(page, Fixture(page), 0.2);
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_TRUE(db.Find(r.id)->repeats.empty()) << page;
  }
}

TEST(RepeatCheckTest, APoseAPeriodOffIsToldFromTheTrueOne) {
  TargetDatabase db;
  const auto id = db.AddTarget("building", Fixture("building.jpg"), 0.2).id;
  const TargetEntry& target = *db.Find(id);
  ASSERT_FALSE(target.repeats.empty());
  for (const int axis : {40, 90}) {
    SCOPED_TRACE(axis);
    const SteepFrame f = RenderSteep(Fixture("building.jpg"), target.imageSize, axis);
    ASSERT_FALSE(f.grey.empty());
    // The true pose fits best as a whole and in every part.
    const auto truth = RepeatCheck::Check(f.grey, target, f.truth);
    EXPECT_EQ(truth.shift, cv::Point2f(0, 0));
    EXPECT_GE(truth.blocks, 8);
    EXPECT_EQ(truth.misplaced, 0);
    for (const cv::Point2f& period : target.repeats) {
      SCOPED_TRACE(testing::Message() << "period " << period);
      // The whole page a period off: the shift back to the true pose fits better.
      const auto shifted = RepeatCheck::Check(f.grey, target, RepeatCheck::Shifted(f.truth, period));
      EXPECT_NEAR(shifted.shift.x, -period.x, 1.0);
      EXPECT_NEAR(shifted.shift.y, -period.y, 1.0);
    }
    // Stretched by the shortest period over the page (its near edge in place, the far edge a period off):
    // the parts in between fit clearly better a little off.
    cv::Point2f shortest = target.repeats[0];
    for (const auto& p : target.repeats) shortest = cv::norm(p) < cv::norm(shortest) ? p : shortest;
    const double w = target.imageSize.width;
    const cv::Matx33d stretch(1 + shortest.x / w, 0, 0, shortest.y / w, 1, 0, 0, 0, 1);
    const auto stretched = RepeatCheck::Check(f.grey, target, f.truth * stretch);
    EXPECT_GT(stretched.MisplacedShare(), 0.15) << stretched.misplaced << " of " << stretched.blocks;
  }
}

}  // namespace
}  // namespace imagetarget
