#include "imagetarget/TargetEntry.h"

#include "imagetarget/detail/Geometry.h"

namespace imagetarget {

cv::Matx33d TargetEntry::LevelToOriginal(int level) const {
  const cv::Mat& l = contrast[size_t(level)];
  return detail::ScaledToOriginal(double(l.cols) / imageSize.width, double(l.rows) / imageSize.height);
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
