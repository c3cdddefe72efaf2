#include "imagetarget/detail/FrameConditioning.h"

#include <algorithm>
#include <cmath>

#include <opencv2/imgproc.hpp>

namespace imagetarget::detail {

namespace {

constexpr double kNoisy = 6.0;        // grey levels of noise from which a frame is smoothed
constexpr double kFlatSpread = 38.0;  // standard deviation below which a frame is stretched
constexpr double kWantedSpread = 52.0;

}  // namespace

double EstimateNoise(const cv::Mat& gray) {
  // The mean absolute response of a kernel that cancels planes and most edges (Immerkaer's method).
  if (gray.cols < 3 || gray.rows < 3) return 0;
  static const cv::Mat kernel = (cv::Mat_<float>(3, 3) << 1, -2, 1, -2, 4, -2, 1, -2, 1);
  cv::Mat response;
  cv::filter2D(gray, response, CV_32F, kernel, cv::Point(-1, -1), 0, cv::BORDER_REFLECT);
  const double meanAbs = cv::mean(cv::abs(response))[0];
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
