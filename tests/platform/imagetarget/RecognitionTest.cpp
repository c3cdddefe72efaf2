#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

#include "TestSupport.h"
#include "imagetarget/ImageTracker.h"
#include "imagetarget/TargetDatabase.h"

namespace imagetarget {
namespace {

using test::Fixture;

TrackerSettings SingleShot() {
  TrackerSettings s;
  s.framesBeforeFound = 1;
  s.recognitionBudgetMs = 1e6;  // the sanitizer build is slow; a budget would make this test timing-dependent
  return s;
}

// Reference corners of box.png in box_in_scene.png: a masked ECC alignment (the occluding box on the right
// excluded), checked by eye against the box's visible edges; SIFT with RANSAC agrees within 1.1 px.
const Corners kBoxTruth = {cv::Point2d(117.60, 160.20), cv::Point2d(284.70, 175.17), cv::Point2d(267.47, 298.18),
                           cv::Point2d(89.67, 271.76)};

TEST(RecognitionTest, FindsTheBoxInTheSceneWithinThreePixels) {
  TargetDatabase db;
  ASSERT_TRUE(db.AddTarget("box", Fixture("box.png"), 0.2).ok());
  ASSERT_TRUE(db.AddTarget("home", Fixture("home.jpg"), 0.2).ok());
  ASSERT_TRUE(db.AddTarget("building", Fixture("building.jpg"), 0.2).ok());
  ImageTracker tracker(db, SingleShot());
  const cv::Mat scene = cv::imread(Fixture("box_in_scene.png"), cv::IMREAD_GRAYSCALE);
  const FrameResult r = tracker.ProcessFrame(scene, 0);
  ASSERT_EQ(r.targets.size(), 1u);
  EXPECT_EQ(r.targets[0].name, "box");
  ASSERT_EQ(r.events.size(), 1u);
  EXPECT_EQ(r.events[0].kind, TargetEventKind::Found);
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_LT(cv::norm(r.targets[0].corners[i] - kBoxTruth[i]), 3.0) << "corner " << i << " at " << r.targets[0].corners[i];
  }
  EXPECT_GE(r.targets[0].inliers, 15);
}

TEST(RecognitionTest, ReportsNothingForAFrameWithoutTargets) {
  TargetDatabase db;
  ASSERT_TRUE(db.AddTarget("box", Fixture("box.png"), 0.2).ok());
  ASSERT_TRUE(db.AddTarget("home", Fixture("home.jpg"), 0.2).ok());
  ImageTracker tracker(db, SingleShot());
  for (const char* frame : {"fruits.jpg", "building.jpg"}) {
    const FrameResult r = tracker.ProcessFrame(cv::imread(Fixture(frame)), 0);
    EXPECT_TRUE(r.targets.empty()) << frame;
    EXPECT_TRUE(r.events.empty()) << frame;
  }
}

}  // namespace
}  // namespace imagetarget
