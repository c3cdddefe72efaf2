#pragma once
// Finds targets of a database in a frame: ORB features of the frame are looked up in the database's hashed
// indices, the targets with the most votes are verified by direct matching and a robust homography, and
// each hit is refined against its template. Work stops at a time budget; shards of a large database that
// did not fit are taken up first on the next call.

#include <chrono>
#include <vector>

#include <opencv2/core.hpp>

#include "imagetarget/ImageTargetTypes.h"
#include "imagetarget/TargetDatabase.h"

namespace imagetarget::detail {

struct Detection {
  TargetId id = kNoTarget;
  cv::Matx33d homography = cv::Matx33d::eye();
  int inliers = 0;
};

struct RecognizerSettings {
  int frameFeatures = 1000;
  int voteFeatures = 500;  // strongest frame features looked up in the index
  int maxCandidates = 4;  // targets verified per call at most
  int minVotes = 6;
  int minInliers = 15;
  double minAreaFraction = 0.004;  // of the frame
};

struct RecognizerStats {
  int features = 0;
  int shardsSearched = 0;
  int candidatesVerified = 0;
};

class Recognizer {
 public:
  explicit Recognizer(RecognizerSettings settings = {});

  // `mask` (CV_8U, may be empty) marks where to look; targets in `exclude` are not reported.
  std::vector<Detection> Recognize(const cv::Mat& gray, const cv::Mat& mask, const TargetDatabase& db,
                                   const std::vector<TargetId>& exclude, double budgetMs, int maxDetections);
  const RecognizerStats& Stats() const { return stats_; }

 private:
  bool Verify(const cv::Mat& gray, const TargetEntry& target, const std::vector<cv::KeyPoint>& keypoints,
              const cv::Mat& descriptors, const std::vector<std::pair<int, int>>& indexMatches, bool fullMatch,
              Detection& out) const;
  bool FitAndCheck(const cv::Mat& gray, const TargetEntry& target, const std::vector<cv::KeyPoint>& keypoints,
                   const std::vector<std::pair<int, int>>& matches, Detection& out, int* inliersOut) const;

  RecognizerSettings settings_;
  RecognizerStats stats_;
  int shardCursor_ = 0;
};

}  // namespace imagetarget::detail
