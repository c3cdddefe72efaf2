#include "imagetarget/detail/FrameConditioning.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include <opencv2/imgproc.hpp>

namespace imagetarget::detail {

namespace {

constexpr double kNoisy = 6.0;        // grey levels of noise from which a frame is smoothed
constexpr double kFlatSpread = 38.0;  // standard deviation below which a frame is stretched
constexpr double kWantedSpread = 52.0;

}  // namespace

double EstimateNoise(const cv::Mat& gray) {
  // The mean absolute response of a kernel that cancels planes and most edges (Immerkaer's method), over
  // the inner pixels; runs on every frame, so in integers and without temporaries.
  CV_Assert(gray.type() == CV_8UC1);
  if (gray.cols < 3 || gray.rows < 3) return 0;
  int64_t sum = 0;
  for (int y = 1; y + 1 < gray.rows; ++y) {
    const uint8_t* a = gray.ptr<uint8_t>(y - 1);
    const uint8_t* b = gray.ptr<uint8_t>(y);
    const uint8_t* c = gray.ptr<uint8_t>(y + 1);
    int rowSum = 0;
    for (int x = 1; x + 1 < gray.cols; ++x) {
      const int r = a[x - 1] - 2 * a[x] + a[x + 1] - 2 * (b[x - 1] - 2 * b[x] + b[x + 1]) + c[x - 1] - 2 * c[x] + c[x + 1];
      rowSum += r < 0 ? -r : r;
    }
    sum += rowSum;
  }
  const double meanAbs = double(sum) / (double(gray.cols - 2) * double(gray.rows - 2));
  return std::sqrt(CV_PI / 2) * meanAbs / 6.0;
}

cv::Mat Denoise(const cv::Mat& gray, double noise) {
  if (noise < kNoisy) return gray;
  cv::Mat out;
  cv::GaussianBlur(gray, out, cv::Size(), std::clamp(noise / 9.0, 0.8, 1.8));
  return out;
}

cv::Mat StretchContrast(const cv::Mat& gray) {
  cv::Scalar mean, spread;
  cv::meanStdDev(gray, mean, spread);
  if (spread[0] >= kFlatSpread || spread[0] < 1.0) return gray;
  const double gain = std::min(4.0, kWantedSpread / spread[0]);
  cv::Mat out;
  gray.convertTo(out, CV_8U, gain, 128.0 - gain * mean[0]);
  return out;
}

}  // namespace imagetarget::detail
