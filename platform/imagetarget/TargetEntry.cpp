#include "imagetarget/TargetEntry.h"

#include "imagetarget/detail/Geometry.h"

namespace imagetarget {

cv::Matx33d TargetEntry::LevelToOriginal(int level) const {
  // Level 0 is the picture resized (pixel centres scale about the picture's edges); every further level is a
  // pyrDown of the one before, whose pixel x lies on the finer level's pixel 2x, not on 2x + 0.5.
  const cv::Mat& l0 = contrast.front();
  const double f = double(1 << level);
  return detail::ScaledToOriginal(double(l0.cols) / imageSize.width, double(l0.rows) / imageSize.height) *
         cv::Matx33d(f, 0, 0, 0, f, 0, 0, 0, 1);
}

Corners TargetEntry::ImageCorners() const { return detail::ImageCorners(imageSize); }

size_t TargetEntry::MemoryBytes() const {
  size_t bytes = sizeof(*this) + name.size() + source.size();
  bytes += keypoints.size() * sizeof(cv::Point2f) + descriptors.total() * descriptors.elemSize();
  bytes += shapes.size() * sizeof(cv::Vec2f) + repeats.size() * sizeof(cv::Point2f);
  for (const auto& l : contrast) bytes += l.total() * l.elemSize();
  for (const auto& p : trackPoints) bytes += p.size() * sizeof(cv::Point2f);
  return bytes;
}

}  // namespace imagetarget
