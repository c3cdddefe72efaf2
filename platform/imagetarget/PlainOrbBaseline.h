#pragma once
// A plain reference detector to measure the tracker against: ORB on every frame, brute-force matching
// against every target's own ORB features with a ratio test, RANSAC on the target with most matches, no
// tracking and no memory between frames. Its results have the tracker's form, so TrackingEvaluator scores
// both alike.

#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/features2d.hpp>

#include "imagetarget/ImageTargetTypes.h"
#include "imagetarget/TargetDatabase.h"

namespace imagetarget {

class PlainOrbBaseline {
 public:
  explicit PlainOrbBaseline(const TargetDatabase& database, int minInliers = 15);

  // A page is reported in the frame it is matched in; found and lost events follow its presence.
  FrameResult ProcessFrame(const cv::Mat& frame);

 private:
  struct Target {
    TargetId id = kNoTarget;
    std::string name;
    Corners corners{};
    std::vector<cv::Point2f> points;  // original image pixels
  };

  std::vector<Target> targets_;
  cv::Ptr<cv::ORB> orb_;
  cv::BFMatcher matcher_{cv::NORM_HAMMING};
  int minInliers_;
  TargetId last_ = kNoTarget;
};

}  // namespace imagetarget
