#pragma once
// ORB feature extraction shared by target loading and recognition, with keypoints spread over the image
// instead of piling up in its most textured corner.

#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/features2d.hpp>

namespace imagetarget::detail {

struct FeatureSet {
  std::vector<cv::KeyPoint> keypoints;
  cv::Mat descriptors;  // CV_8U, one 32-byte row per keypoint
};

// Detects up to `maxFeatures` keypoints, at most a fair share per grid cell, and describes them.
// `candidates` receives the number of corners found before the selection (a measure of texture); the
// selection is made among `overDetect` times `maxFeatures` of the strongest corners.
FeatureSet ExtractSpread(const cv::Mat& gray, int maxFeatures, const cv::Mat& mask = cv::Mat(),
                         int* candidates = nullptr, int fastThreshold = 20, double overDetect = 2.0);

}  // namespace imagetarget::detail

namespace imagetarget::detail {

// ORB's own selection (strongest corners per pyramid level): the most repeatable choice for camera frames.
FeatureSet ExtractFrame(const cv::Mat& gray, int maxFeatures, const cv::Mat& mask = cv::Mat(), int fastThreshold = 20);

}  // namespace imagetarget::detail
