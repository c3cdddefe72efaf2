#include "imagetarget/detail/LocalContrast.h"

#include <algorithm>
#include <cmath>

#include <opencv2/imgproc.hpp>

namespace imagetarget::detail {

void LocalContrast(const cv::Mat& gray, cv::Mat& out, int window) {
  CV_Assert(gray.type() == CV_8UC1);
  // Runs on every tracked page in every frame: OpenCV's vectorised whole-image operations on buffers kept
  // between calls, so no large temporaries are allocated (and faulted in) per frame.
  thread_local cv::Mat buffers[4];
  cv::Mat mean = ScratchArea(buffers[0], gray.size(), CV_32F), meanSq = ScratchArea(buffers[1], gray.size(), CV_32F);
  cv::Mat spread = ScratchArea(buffers[2], gray.size(), CV_32F), f = ScratchArea(buffers[3], gray.size(), CV_32F);
  const cv::Size box(window, window);
  cv::boxFilter(gray, mean, CV_32F, box, cv::Point(-1, -1), true, cv::BORDER_REFLECT);
  cv::sqrBoxFilter(gray, meanSq, CV_32F, box, cv::Point(-1, -1), true, cv::BORDER_REFLECT);
  cv::multiply(mean, mean, spread);
  cv::subtract(meanSq, spread, spread);
  // A floor on the spread keeps flat areas (paper, a hand, a clipped highlight) flat instead of amplifying noise.
  cv::max(spread, 16.0, spread);
  cv::sqrt(spread, spread);
  gray.convertTo(f, CV_32F);
  cv::subtract(f, mean, f);
  cv::divide(f, spread, f);
  f.convertTo(out, CV_8U, 40.0, 128.0);
}

double PatchSpread(const cv::Mat& grey, cv::Point2f p) {
  const int cx = std::clamp(int(std::lround(p.x)), 4, grey.cols - 5), cy = std::clamp(int(std::lround(p.y)), 4, grey.rows - 5);
  int sum = 0, sumSq = 0;
  for (int y = cy - 4; y <= cy + 4; ++y) {
    const uint8_t* row = grey.ptr<uint8_t>(y);
    for (int x = cx - 4; x <= cx + 4; ++x) {
      sum += row[x];
      sumSq += row[x] * row[x];
    }
  }
  const double mean = sum / 81.0;
  return std::sqrt(std::max(0.0, sumSq / 81.0 - mean * mean));
}

cv::Mat ScratchArea(cv::Mat& buffer, cv::Size size, int type) {
  // A continuous image over the buffer's bytes, not an area of a larger image: filters must not see (and
  // read past its edge into) what an earlier, larger use left there.
  const size_t bytes = size_t(size.area()) * CV_ELEM_SIZE(type);
  if (buffer.empty() || buffer.total() < bytes) buffer.create(1, int(std::max<size_t>(bytes, 1)), CV_8U);
  return cv::Mat(size, type, buffer.data);
}

cv::Mat LocalContrast(const cv::Mat& gray, int window) {
  cv::Mat out;
  LocalContrast(gray, out, window);
  return out;
}

}  // namespace imagetarget::detail
