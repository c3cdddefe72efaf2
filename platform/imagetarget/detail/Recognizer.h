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
  int minInliers = 12;
  double minAreaFraction = 0.01;  // of the frame: a page seen smaller than this has too few pixels to be sure of
};

// Matches (frame feature, target keypoint) that agree on the page's turn and scale in the frame.
std::vector<std::pair<int, int>> ConsistentMatches(const std::vector<std::pair<int, int>>& matches,
                                                   const std::vector<cv::KeyPoint>& frame,
                                                   const std::vector<cv::Vec2f>& target);

// Of matches that already agree on turn and scale, those that also agree on where the page's centre lies in
// the frame (each match, with its turn and scale, says where): true matches bunched on the part of a page a hand
// leaves free agree, look-alikes in repetitive texture scatter. `centre` is the target's centre.
std::vector<std::pair<int, int>> SamePlaceMatches(const std::vector<std::pair<int, int>>& matches,
                                                  const std::vector<cv::KeyPoint>& frame,
                                                  const std::vector<cv::Point2f>& targetPoints,
                                                  const std::vector<cv::Vec2f>& targetShapes, cv::Size targetSize);

// The first gate of a recognition: enough RANSAC inliers and a quadrilateral that can be a page seen by a
// camera. Only a fit that passes it is aligned to the template.
bool AcceptFit(int inliers, int minInliers, const Corners& quad, double minArea);

// Frame features by grid cell, to find those near a point. A cell's features lie side by side (index, place,
// descriptor) in the order of their indices, so a search near a point reads a few short runs of memory.
struct FeatureGrid {
  FeatureGrid(const std::vector<cv::KeyPoint>& keypoints, const cv::Mat& descriptors, cv::Size frame,
              int cellSize = 16);
  int cell, cols, rows;
  std::vector<int> start;  // cell c holds the entries start[c] .. start[c + 1] - 1
  std::vector<int> index;  // per entry: the feature's index
  std::vector<cv::Point2f> points;
  std::vector<uint8_t> descriptors;  // 32 bytes per entry
};

struct FrameFeatures {
  const std::vector<cv::KeyPoint>* keypoints;
  const cv::Mat* descriptors;
  const FeatureGrid* grid;
  bool withSteep = false;  // whether the targets' steep views take part in full and guided matching
  // The rows of `target`'s features that take part: its steep views' rows come last.
  int RowsOf(const TargetEntry& target) const {
    return withSteep ? target.descriptors.rows : target.frontalFeatures + target.tiltedFeatures;
  }
};

struct RecognizerStats {
  int features = 0;
  int shardsSearched = 0;
  int candidatesVerified = 0;
  // Where the call's time went (CPU milliseconds of the calling thread, so a loaded machine does not inflate
  // them): frame features, index search, candidate checks.
  double featuresMs = 0;
  double searchMs = 0;
  double checkMs = 0;
};

class Recognizer {
 public:
  explicit Recognizer(RecognizerSettings settings = {});

  // `mask` (CV_8U, may be empty) marks where to look; targets in `exclude` are not reported.
  std::vector<Detection> Recognize(const cv::Mat& gray, const cv::Mat& mask, const TargetDatabase& db,
                                   const std::vector<TargetId>& exclude, double budgetMs, int maxDetections);
  const RecognizerStats& Stats() const { return stats_; }

 private:
  // Matches every frame feature against the target's own features: the fallback for hard views.
  bool FullMatch(const cv::Mat& gray, const TargetEntry& target, const FrameFeatures& frame, Detection& out) const;
  bool FitAndCheck(const cv::Mat& gray, const TargetEntry& target, const FrameFeatures& frame,
                   const std::vector<std::pair<int, int>>& matches, Detection& out, int* inliersOut) const;
  // Fits, widens by guided matching and aligns one set of matches that agree on the page's turn and scale.
  bool FitConsistent(const cv::Mat& gray, const TargetEntry& target, const FrameFeatures& frame,
                     const std::vector<std::pair<int, int>>& consistent, bool affineSeed, Detection& out,
                     int* inliersOut) const;
  // Matches of the target's features with frame features within `radius` pixels of where `h` puts them.
  std::vector<std::pair<int, int>> GuidedMatches(const TargetEntry& target, const cv::Matx33d& h,
                                                 const FrameFeatures& frame, double radius) const;

  RecognizerSettings settings_;
  RecognizerStats stats_;
  int shardCursor_ = 0;        // first frontal shard to search on the next call
  int tiltedCursor_ = 0;       // first tilted shard to search
  int steepCursor_ = 0;        // first steep shard to search
  int searchesBesideTracked_ = 0;  // searches for further pages while others are tracked
};

}  // namespace imagetarget::detail
