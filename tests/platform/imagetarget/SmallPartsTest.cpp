// Filter, camera model, quality rating and feature index.
#include <cmath>
#include <functional>
#include <map>
#include <random>
#include <tuple>

#include <gtest/gtest.h>
#include <opencv2/video/tracking.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "TestSupport.h"
#include "imagetarget/CameraIntrinsics.h"
#include "imagetarget/OneEuroFilter.h"
#include "imagetarget/TargetQuality.h"
#include "imagetarget/detail/Features.h"
#include "imagetarget/detail/FlowPyramid.h"
#include "imagetarget/detail/FrameConditioning.h"
#include "imagetarget/detail/HammingIndex.h"
#include "imagetarget/detail/LocalContrast.h"

namespace imagetarget {
namespace {

using test::Fixture;

TEST(OneEuroFilterTest, SmoothsNoiseWhenStillAndFollowsAStep) {
  OneEuroFilter filter(OneEuroSettings{1.0, 0.5, 3.0});
  std::mt19937 rng(4);
  std::normal_distribution<double> noise(0, 0.5);
  double sqIn = 0, sqOut = 0;
  double t = 0;
  for (int i = 0; i < 200; ++i, t += 1.0 / 30) {
    const double x = 100 + noise(rng);
    const double y = filter.Filter({x}, t)[0];
    if (i > 20) {
      sqIn += (x - 100) * (x - 100);
      sqOut += (y - 100) * (y - 100);
    }
  }
  EXPECT_LT(sqOut, 0.6 * sqIn);
  double y = 0;
  for (int i = 0; i < 3; ++i, t += 1.0 / 30) y = filter.Filter({140}, t)[0];
  EXPECT_NEAR(y, 140, 2.0);
  filter.Reset();
  EXPECT_DOUBLE_EQ(filter.Filter({7}, t)[0], 7);
}

TEST(CameraIntrinsicsTest, FromFieldOfViewAndFromCalibrationFile) {
  const auto k = CameraIntrinsics::FromFieldOfView(cv::Size(640, 480), 90);
  EXPECT_NEAR(k.fx, 320, 1e-9);
  EXPECT_NEAR(k.cy, 239.5, 1e-9);

  std::string error;
  const auto same = CameraIntrinsics::FromCalibrationFile(Fixture("calibration.yml"), cv::Size(640, 480), &error);
  ASSERT_TRUE(same) << error;
  EXPECT_NEAR(same->fx, 534.80326845051309, 1e-9);
  EXPECT_EQ(same->distortion.total(), 5u);
  const auto half = CameraIntrinsics::FromCalibrationFile(Fixture("calibration.yml"), cv::Size(320, 240), &error);
  ASSERT_TRUE(half);
  EXPECT_NEAR(half->fx, 534.80326845051309 / 2, 1e-9);
  EXPECT_NEAR(half->cx, (335.68643204394891 + 0.5) / 2 - 0.5, 1e-9);

  EXPECT_FALSE(CameraIntrinsics::FromCalibrationFile(Fixture("nothing.yml"), cv::Size(640, 480), &error));
  EXPECT_NE(error.find("does not exist"), std::string::npos);
  EXPECT_FALSE(CameraIntrinsics::FromCalibrationFile(Fixture("accuracy.json"), cv::Size(640, 480), &error));
  EXPECT_NE(error.find("accuracy.json"), std::string::npos);
}

TEST(TargetQualityTest, RatesPagesAndExplainsDeductions) {
  struct Case {
    const char* label;
    cv::Mat image;
    int minRating, maxRating;
    const char* reason;  // fragment expected among the reasons, or empty
  };
  cv::Mat checker(400, 400, CV_8U);
  for (int y = 0; y < 400; ++y) {
    for (int x = 0; x < 400; ++x) checker.at<uchar>(y, x) = ((x / 25 + y / 25) % 2) ? 230 : 20;
  }
  cv::Mat corner(400, 400, CV_8U, cv::Scalar(128));
  cv::imread(Fixture("box.png"), cv::IMREAD_GRAYSCALE)(cv::Rect(0, 0, 90, 90)).copyTo(corner(cv::Rect(0, 0, 90, 90)));
  const Case cases[] = {
      {"textured page", cv::imread(Fixture("box.png"), cv::IMREAD_GRAYSCALE), 4, 5, ""},
      {"checkerboard", checker, 1, 4, "repetitive"},
      {"texture in one corner", corner, 0, 3, "cover only"},
      {"blank", cv::Mat(300, 300, CV_8U, cv::Scalar(200)), 0, 0, "contrast too low"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const QualityReport r = TargetQuality::Rate(c.image);
    EXPECT_GE(r.rating, c.minRating);
    EXPECT_LE(r.rating, c.maxRating);
    if (*c.reason) {
      EXPECT_NE(TargetQuality::Summary(r).find(c.reason), std::string::npos) << TargetQuality::Summary(r);
    }
    EXPECT_EQ(r.reasons.empty(), r.rating == 5);
  }
  const cv::Mat heat = TargetQuality::Heatmap(cv::imread(Fixture("box.png")));
  EXPECT_EQ(heat.size(), cv::Size(324, 223));
  EXPECT_EQ(heat.type(), CV_8UC3);
}

TEST(HammingIndexTest, FindsNearDescriptorsAndSkipsRemovedOwners) {
  cv::Mat a(300, 32, CV_8U), b(300, 32, CV_8U);
  cv::randu(a, 0, 256);
  cv::randu(b, 0, 256);
  detail::HammingIndex index;
  EXPECT_EQ(index.Add(a, 0), 0u);
  EXPECT_EQ(index.Add(b, 1), 300u);
  int hits = 0;
  for (int i = 0; i < 300; ++i) {
    cv::Mat q = b.row(i).clone();
    q.at<uchar>(0, i % 32) ^= uchar(1u << (i % 8));  // one bit off
    detail::IndexMatch best, second;
    index.Search(q.ptr<uint8_t>(), best, second);
    hits += best.entry == uint32_t(300 + i) && best.distance == 1;
  }
  EXPECT_GE(hits, 280);  // a one-bit change misses every table only rarely
  index.SetOwnerActive(1, false);
  detail::IndexMatch best, second;
  index.Search(b.ptr<uint8_t>(0), best, second);
  EXPECT_TRUE(best.entry == UINT32_MAX || index.Owner(best.entry) == 0);
}

// The batched search answers each query exactly as a single search does: for 0, 1, 2 and many queries, with
// near and far descriptors, crowded buckets (many copies of one descriptor) and a removed owner.
TEST(HammingIndexTest, BatchedSearchAnswersAsSingleSearches) {
  cv::Mat a(400, 32, CV_8U), b(200, 32, CV_8U);
  cv::randu(a, 0, 256);
  cv::randu(b, 0, 256);
  for (int r = 0; r < 40; ++r) a.row(0).copyTo(a.row(r));  // one crowded bucket in every table
  detail::HammingIndex index;
  index.Add(a, 0);
  index.Add(b, 1);
  index.Add(a.rowRange(0, 50), 2);
  cv::Mat queries(300, 32, CV_8U);
  cv::randu(queries, 0, 256);
  for (int i = 0; i < 200; ++i) {
    const cv::Mat& from = i % 2 ? a : b;
    from.row(i).copyTo(queries.row(i));
    queries.at<uchar>(i, i % 32) ^= uchar(1u << (i % 8));
  }
  for (const bool removed : {false, true}) {
    index.SetOwnerActive(2, !removed);
    for (const int count : {0, 1, 2, 3, 300}) {
      std::vector<const uint8_t*> q;
      for (int i = 0; i < count; ++i) q.push_back(queries.ptr<uint8_t>(i));
      std::vector<detail::IndexMatch> best, second;
      index.SearchMany(q, best, second);
      ASSERT_EQ(best.size(), size_t(count));
      ASSERT_EQ(second.size(), size_t(count));
      for (int i = 0; i < count; ++i) {
        detail::IndexMatch b1, s1;
        index.Search(q[size_t(i)], b1, s1);
        EXPECT_EQ(best[size_t(i)].entry, b1.entry) << i;
        EXPECT_EQ(best[size_t(i)].distance, b1.distance) << i;
        EXPECT_EQ(second[size_t(i)].entry, s1.entry) << i;
        EXPECT_EQ(second[size_t(i)].distance, s1.distance) << i;
        if (removed && b1.entry != UINT32_MAX) {
          EXPECT_NE(index.Owner(b1.entry), 2) << i;
        }
      }
    }
  }
}


// Local contrast into reused buffers gives what a fresh computation gives, also after a larger image used
// them (nothing of it may leak in at the edges), and it takes out gain and offset.
TEST(LocalContrastTest, ReusedBuffersGiveTheFreshResultAndLightingDropsOut) {
  const cv::Mat photo = cv::imread(Fixture("building.jpg"), cv::IMREAD_GRAYSCALE);
  ASSERT_FALSE(photo.empty());
  const cv::Mat large = photo(cv::Rect(0, 0, 300, 240)).clone(), small = photo(cv::Rect(40, 30, 120, 90)).clone();
  const cv::Mat fresh = detail::LocalContrast(small);
  cv::Mat buffer, out;
  cv::Mat scratch = detail::ScratchArea(buffer, large.size(), CV_8U);
  detail::LocalContrast(large, scratch);
  out = detail::ScratchArea(buffer, small.size(), CV_8U);
  detail::LocalContrast(small, out);
  EXPECT_EQ(cv::norm(out, fresh, cv::NORM_INF), 0.0);
  cv::Mat dim;
  small.convertTo(dim, CV_8U, 0.5, 20);
  cv::Mat a, b;
  detail::LocalContrast(small).convertTo(a, CV_32F);
  detail::LocalContrast(dim).convertTo(b, CV_32F);
  EXPECT_LT(cv::mean(cv::abs(a - b))[0], 4.0);
}

// Derivatives computed only where the flow reads them are OpenCV's own numbers, edges and all, and the flow
// from them follows every point exactly as the flow over OpenCV's whole-frame pyramid does.
TEST(FlowPyramidTest, DerivativesWhereTheFlowReadsGiveOpenCvsFlow) {
  cv::Mat frame = cv::imread(Fixture("building.jpg"), cv::IMREAD_GRAYSCALE);
  ASSERT_FALSE(frame.empty());
  cv::resize(frame, frame, cv::Size(320, 240));
  std::vector<cv::Mat> reference;
  cv::buildOpticalFlowPyramid(frame, reference, cv::Size(15, 15), 3, true);
  // Whole levels, odd-sized and tiny images included: the edges are mirrored as OpenCV mirrors them.
  for (const cv::Size size : {cv::Size(320, 240), cv::Size(161, 121), cv::Size(7, 5), cv::Size(2, 1)}) {
    cv::Mat grey;
    cv::resize(frame, grey, size);
    cv::Mat expected;
    cv::Scharr(grey, expected, CV_16S, 1, 0);  // dx alone; the pyramid's level 0 holds both
    cv::Mat mine(grey.size(), CV_16SC2, cv::Scalar::all(0));
    detail::FlowPyramid::ScharrArea(grey, cv::Rect(0, 0, size.width, size.height), mine);
    std::vector<cv::Mat> channels;
    cv::split(mine, channels);
    EXPECT_EQ(cv::norm(channels[0], expected, cv::NORM_INF), 0.0) << size;
  }
  {
    cv::Mat mine(frame.size(), CV_16SC2, cv::Scalar::all(0));
    detail::FlowPyramid::ScharrArea(frame, cv::Rect(-5, -5, 400, 300), mine);
    EXPECT_EQ(cv::norm(mine, reference[1], cv::NORM_INF), 0.0);
  }

  // A moved copy of the frame, and points over part of it (a page): same flow, same status, bit for bit.
  cv::Mat next;
  cv::warpAffine(frame, next, cv::Matx23d(1, 0.01, 3.5, -0.01, 1, -2.25), frame.size(), cv::INTER_LINEAR, cv::BORDER_REFLECT);
  std::vector<cv::Point2f> points;
  for (int y = 0; y < 5; ++y) {
    for (int x = 0; x < 6; ++x) points.emplace_back(float(40 + 25 * x), float(30 + 20 * y));
  }
  points.emplace_back(9.0f, 9.0f);  // near the frame's edge, where windows reach into the padding
  detail::FlowPyramid prev, curr;
  prev.Build(frame, cv::Size(15, 15), 3);
  curr.Build(next, cv::Size(15, 15), 3);
  std::vector<cv::Mat> referenceNext;
  cv::buildOpticalFlowPyramid(next, referenceNext, cv::Size(15, 15), 3, true);
  const cv::TermCriteria criteria(cv::TermCriteria::COUNT | cv::TermCriteria::EPS, 20, 0.03);
  std::vector<cv::Point2f> expected, mine;
  std::vector<uchar> expectedStatus, myStatus;
  std::vector<float> expectedErr, myErr;
  cv::calcOpticalFlowPyrLK(reference, referenceNext, points, expected, expectedStatus, expectedErr, cv::Size(15, 15), 3, criteria);
  cv::calcOpticalFlowPyrLK(prev.WithDerivatives(points), curr.Images(), points, mine, myStatus, myErr, cv::Size(15, 15), 3,
                           criteria);
  ASSERT_EQ(mine.size(), expected.size());
  for (size_t i = 0; i < points.size(); ++i) {
    EXPECT_EQ(mine[i], expected[i]) << i;
    EXPECT_EQ(myStatus[i], expectedStatus[i]) << i;
  }
  EXPECT_NEAR(mine[0].x - points[0].x, 3.5 + 0.01 * points[0].y, 0.2);

  // After a swap the previous pyramid is the next frame's.
  prev.Swap(curr);
  EXPECT_EQ(prev.Images()[0].at<uchar>(10, 10), next.at<uchar>(10, 10));
}

// The noise estimate follows the noise added to a smooth picture.
// The spread selection orients and describes only the corners it keeps: each must be the very corner ORB
// finds, with ORB's score, orientation and descriptor, and as many corners must have been found.
TEST(FeaturesTest, SpreadSelectionKeepsOrbsOwnCornersAndDescriptors) {
  struct Case {
    const char* image;
    cv::Size size;
    int features;
    double overDetect;
    bool masked;
  };
  const Case cases[] = {{"fruits.jpg", {640, 480}, 1000, 1.4, false}, {"box_in_scene.png", {640, 480}, 1000, 1.4, true},
                        {"home.jpg", {640, 480}, 1000, 1.4, false},   {"box.png", {0, 0}, 500, 2.0, false},
                        {"building.jpg", {320, 240}, 300, 1.4, true},  {"home.jpg", {477, 446}, 90, 2.0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.image);
    cv::Mat gray = cv::imread(Fixture(c.image), cv::IMREAD_GRAYSCALE);
    ASSERT_FALSE(gray.empty());
    if (c.size.width > 0) cv::resize(gray, gray, c.size, 0, 0, cv::INTER_AREA);
    cv::Mat mask;
    const std::vector<cv::Point> quad = {{gray.cols / 4, gray.rows / 5}, {gray.cols * 3 / 5, gray.rows / 4},
                                         {gray.cols / 2, gray.rows * 4 / 5}, {gray.cols / 5, gray.rows * 2 / 3}};
    if (c.masked && c.features >= 300) {  // a page already tracked is left out
      mask = cv::Mat(gray.size(), CV_8U, cv::Scalar(255));
      cv::fillConvexPoly(mask, quad, cv::Scalar(0));
    } else if (c.masked) {  // only a page seen askew, in a frame of odd size (ORB rounds its level sizes its own way)
      mask = cv::Mat(gray.size(), CV_8U, cv::Scalar(0));
      cv::fillConvexPoly(mask, quad, cv::Scalar(255));
    }
    const int detected = int(std::lround(c.features * c.overDetect));
    auto orb = cv::ORB::create(detected, 1.2f, 8, 31, 0, 2, cv::ORB::HARRIS_SCORE, 31, 20);
    std::vector<cv::KeyPoint> all;
    cv::Mat allDescriptors;
    orb->detectAndCompute(gray, mask, all, allDescriptors);
    std::map<std::tuple<int, float, float>, int> byPlace;
    for (size_t i = 0; i < all.size(); ++i) byPlace[{all[i].octave, all[i].pt.x, all[i].pt.y}] = int(i);

    int candidates = 0;
    const detail::FeatureSet f = detail::ExtractSpread(gray, c.features, mask, &candidates, 20, c.overDetect);
    EXPECT_EQ(candidates, int(all.size()));
    ASSERT_EQ(f.descriptors.rows, int(f.keypoints.size()));
    EXPECT_GE(int(f.keypoints.size()), std::min(c.features, int(all.size())));  // the level quotas round up
    EXPECT_LE(f.keypoints.size(), all.size());
    int differing = 0;
    for (size_t k = 0; k < f.keypoints.size(); ++k) {
      const cv::KeyPoint& p = f.keypoints[k];
      const auto it = byPlace.find({p.octave, p.pt.x, p.pt.y});
      if (it == byPlace.end()) {
        ++differing;
        continue;
      }
      const cv::KeyPoint& o = all[size_t(it->second)];
      const bool same = p.response == o.response && p.angle == o.angle && p.size == o.size &&
                        cv::norm(f.descriptors.row(int(k)), allDescriptors.row(it->second), cv::NORM_HAMMING) == 0;
      differing += same ? 0 : 1;
    }
    EXPECT_EQ(differing, 0);
  }
}

TEST(FrameConditioningTest, NoiseEstimateFollowsTheAddedNoise) {
  cv::Mat smooth;
  cv::GaussianBlur(cv::imread(Fixture("building.jpg"), cv::IMREAD_GRAYSCALE), smooth, cv::Size(), 3.0);
  for (const double sigma : {4.0, 12.0}) {
    cv::Mat noise(smooth.size(), CV_16S), noisy;
    cv::randn(noise, 0, sigma);
    cv::Mat s16;
    smooth.convertTo(s16, CV_16S);
    cv::Mat(s16 + noise).convertTo(noisy, CV_8U);
    EXPECT_NEAR(detail::EstimateNoise(noisy), sigma, 0.25 * sigma + 1.0) << sigma;
  }
  EXPECT_LT(detail::EstimateNoise(smooth), 2.0);
}

// A lamp's glow on a dim real photo is taken off and its clipped core masked; a photo without one, or with a
// white label instead (sharp-edged, no glow round it), is left as it is.
TEST(FrameConditioningTest, AHighlightsGlowIsTakenOffAndItsCoreMasked) {
  cv::Mat photo;
  cv::resize(cv::imread(Fixture("home.jpg"), cv::IMREAD_GRAYSCALE), photo, cv::Size(640, 480));
  photo.convertTo(photo, CV_8U, 0.5);
  const cv::Point2d centre(300, 220);
  const double sigma = 30;
  cv::Mat lit;
  photo.convertTo(lit, CV_32F);
  for (int y = 0; y < lit.rows; ++y) {
    for (int x = 0; x < lit.cols; ++x) {
      const double d2 = (x - centre.x) * (x - centre.x) + (y - centre.y) * (y - centre.y);
      lit.at<float>(y, x) += float(300 * std::exp(-d2 / (2 * sigma * sigma)));
    }
  }
  cv::Mat glossy;
  lit.convertTo(glossy, CV_8U);  // clips as a sensor does
  cv::Mat mask;
  const cv::Mat cleaned = detail::RemoveGlare(glossy, mask);
  ASSERT_EQ(mask.size(), glossy.size());
  // Where the glow was, outside the masked core, the photo's own grey levels are back within a few levels.
  cv::Mat around(glossy.size(), CV_8U, cv::Scalar(0));
  cv::circle(around, cv::Point(centre), int(2.5 * sigma), cv::Scalar(255), -1);
  around.setTo(0, mask == 0);
  ASSERT_GT(cv::countNonZero(around), 10000);
  cv::Mat before, after;
  cv::absdiff(glossy, photo, before);
  cv::absdiff(cleaned, photo, after);
  const double glow = cv::mean(before, around)[0], left = cv::mean(after, around)[0];
  EXPECT_GT(glow, 40);
  EXPECT_LT(left, 0.3 * glow) << "glow " << glow;
  // The clipped core is masked; far from it nothing is.
  EXPECT_EQ(cv::countNonZero(mask(cv::Rect(cv::Point(centre) - cv::Point(4, 4), cv::Size(9, 9)))), 0);
  EXPECT_EQ(cv::countNonZero(mask(cv::Rect(0, 0, 160, 120)) == 0), 0);
  EXPECT_EQ(cv::countNonZero(cleaned(cv::Rect(0, 0, 160, 120)) != photo(cv::Rect(0, 0, 160, 120))), 0);

  struct Plain {
    const char* name;
    std::function<void(cv::Mat&)> draw;
  };
  const Plain plain[] = {
      {"NoHighlight", [](cv::Mat&) {}},
      {"WhiteLabel", [](cv::Mat& m) { cv::rectangle(m, cv::Rect(280, 200, 40, 28), cv::Scalar(252), -1); }},
      {"WhiteDisc", [](cv::Mat& m) { cv::circle(m, cv::Point(300, 220), 16, cv::Scalar(252), -1, cv::LINE_AA); }},
  };
  for (const Plain& p : plain) {
    SCOPED_TRACE(p.name);
    cv::Mat frame = photo.clone(), untouched;
    p.draw(frame);
    const cv::Mat same = detail::RemoveGlare(frame, untouched);
    EXPECT_EQ(same.data, frame.data);
    EXPECT_TRUE(untouched.empty());
  }
}

}  // namespace
}  // namespace imagetarget
