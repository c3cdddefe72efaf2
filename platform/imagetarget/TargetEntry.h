#pragma once
// One target held by a TargetDatabase: its name, printed size, features for recognition, and a small
// contrast-normalised pyramid with trackable points for frame-to-frame tracking. Built only by TargetDatabase.

#include <cstdint>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "imagetarget/ImageTargetTypes.h"
#include "imagetarget/TargetQuality.h"

namespace imagetarget {

class TargetEntry {
 public:
  TargetId id = kNoTarget;
  std::string name;
  std::string source;  // file path or a caller's label
  double widthMetres = 0;
  double heightMetres = 0;
  cv::Size imageSize;  // original image; homographies and corners use its pixel coordinates

  std::vector<cv::Point2f> keypoints;  // in original pixels, row for row with descriptors
  std::vector<cv::Vec2f> shapes;       // per keypoint: ORB orientation (degrees) and size (original pixels)
  cv::Mat descriptors;                 // CV_8U, 32 bytes per row
  // Rows: the page as printed, then its tilted views, then its steep views.
  int frontalFeatures = 0;
  int tiltedFeatures = 0;
  // The template's pyramid, level 0 at most TargetDatabase::kTemplateMaxSide, locally contrast-normalised
  // (all that alignment compares; the grey levels are not kept).
  std::vector<cv::Mat> contrast;
  std::vector<std::vector<cv::Point2f>> trackPoints;  // per level, in that level's pixels
  QualityReport quality;
  // Shifts (original pixels) by which the page's pattern nearly repeats itself: a detection may be one off.
  std::vector<cv::Point2f> repeats;

  int shard = 0;
  uint32_t firstIndexEntry = 0;   // of the frontal features in the shard's index
  uint32_t firstTiltedEntry = 0;  // of the tilted views' features in the shard's tilted index
  uint32_t firstSteepEntry = 0;   // of the steep views' features in the shard's steep index

  // Maps pixel coordinates of a pyramid level to original image pixels.
  cv::Matx33d LevelToOriginal(int level) const;
  Corners ImageCorners() const;
  size_t MemoryBytes() const;
};

}  // namespace imagetarget
