#include "imagetarget/detail/FlowPyramid.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include <opencv2/video/tracking.hpp>

namespace imagetarget::detail {

namespace {

// Index of row or column `i` in an image of `n`, mirrored at the edges without repeating the edge (as
// OpenCV's flow does for its derivatives).
int Mirror(int i, int n) {
  if (i < 0) return n > 1 ? 1 : 0;
  if (i >= n) return n > 1 ? n - 2 : 0;
  return i;
}

}  // namespace

void FlowPyramid::Build(const cv::Mat& gray, cv::Size window, int maxLevel) {
  CV_Assert(gray.type() == CV_8UC1);
  window_ = window;
  // Never a view of the caller's image: a camera may reuse its buffer for the next frame.
  cv::buildOpticalFlowPyramid(gray, images_, window, maxLevel, false, cv::BORDER_REFLECT_101, cv::BORDER_CONSTANT, false);
  derivatives_.resize(images_.size());
  derivativeBuffers_.resize(images_.size());
  for (size_t l = 0; l < images_.size(); ++l) {
    const cv::Size size = images_[l].size();
    cv::Mat& buffer = derivativeBuffers_[l];
    const cv::Size padded(size.width + 2 * window.width, size.height + 2 * window.height);
    // The flow reads a window's width beyond the image: there the derivatives are zero, as OpenCV pads them.
    if (buffer.size() != padded) buffer = cv::Mat(padded, CV_16SC2, cv::Scalar::all(0));
    derivatives_[l] = buffer(cv::Rect(window.width, window.height, size.width, size.height));
  }
}

void FlowPyramid::Swap(FlowPyramid& other) noexcept {
  std::swap(window_, other.window_);
  images_.swap(other.images_);
  derivatives_.swap(other.derivatives_);
  derivativeBuffers_.swap(other.derivativeBuffers_);
  interleaved_.swap(other.interleaved_);
}

const std::vector<cv::Mat>& FlowPyramid::WithDerivatives(const std::vector<cv::Point2f>& points) {
  interleaved_.resize(2 * images_.size());
  if (!points.empty()) {
    float minX = points[0].x, maxX = minX, minY = points[0].y, maxY = minY;
    for (const auto& p : points) {
      minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
      minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
    }
    for (size_t l = 0; l < images_.size(); ++l) {
      // A point's window at a level starts half a window before it and reads one pixel more for the
      // interpolation; a whole window on each side is enough.
      const float s = 1.0f / float(1 << l);
      const int x0 = int(std::floor(minX * s)) - window_.width - 2, x1 = int(std::ceil(maxX * s)) + window_.width + 2;
      const int y0 = int(std::floor(minY * s)) - window_.height - 2, y1 = int(std::ceil(maxY * s)) + window_.height + 2;
      ScharrArea(images_[l], cv::Rect(x0, y0, x1 - x0 + 1, y1 - y0 + 1), derivatives_[l]);
    }
  }
  for (size_t l = 0; l < images_.size(); ++l) {
    interleaved_[2 * l] = images_[l];
    interleaved_[2 * l + 1] = derivatives_[l];
  }
  return interleaved_;
}

void FlowPyramid::ScharrArea(const cv::Mat& gray, const cv::Rect& area, cv::Mat& out) {
  CV_Assert(gray.type() == CV_8UC1 && out.type() == CV_16SC2 && out.size() == gray.size());
  const cv::Rect a = area & cv::Rect(0, 0, gray.cols, gray.rows);
  if (a.empty()) return;
  const int rows = gray.rows, cols = gray.cols;
  // Vertical pass over the area's columns and one more on each side (smoothing 3-10-3 and difference),
  // then the horizontal pass: dx is the difference of the smoothed row, dy the smoothed difference.
  const int from = a.x - 1, count = a.width + 2;
  const int lo = std::max(from, 0), hi = std::min(from + count, cols);
  std::vector<int16_t> smooth(static_cast<size_t>(count)), diff(static_cast<size_t>(count));
  for (int y = a.y; y < a.y + a.height; ++y) {
    const uint8_t* r0 = gray.ptr<uint8_t>(Mirror(y - 1, rows));
    const uint8_t* r1 = gray.ptr<uint8_t>(y);
    const uint8_t* r2 = gray.ptr<uint8_t>(Mirror(y + 1, rows));
    int16_t* sm = smooth.data();
    int16_t* df = diff.data();
    for (int x = lo; x < hi; ++x) {
      sm[x - from] = int16_t((r0[x] + r2[x]) * 3 + r1[x] * 10);
      df[x - from] = int16_t(r2[x] - r0[x]);
    }
    for (const int x : {from, from + count - 1}) {
      if (x >= 0 && x < cols) continue;
      const int m = Mirror(x, cols);
      sm[x - from] = int16_t((r0[m] + r2[m]) * 3 + r1[m] * 10);
      df[x - from] = int16_t(r2[m] - r0[m]);
    }
    int16_t* d = out.ptr<int16_t>(y) + 2 * a.x;
    const int16_t* s = smooth.data();
    const int16_t* t = diff.data();
    for (int k = 0; k < a.width; ++k) {
      d[2 * k] = int16_t(s[k + 2] - s[k]);
      d[2 * k + 1] = int16_t((t[k + 2] + t[k]) * 3 + t[k + 1] * 10);
    }
  }
}

}  // namespace imagetarget::detail
