#include "imagetarget/detail/LocalContrast.h"

#include <opencv2/imgproc.hpp>

namespace imagetarget::detail {

cv::Mat LocalContrast(const cv::Mat& gray, int window) {
  cv::Mat f, mean, meanSq;
  gray.convertTo(f, CV_32F);
  const cv::Size box(window, window);
  cv::boxFilter(f, mean, CV_32F, box, cv::Point(-1, -1), true, cv::BORDER_REFLECT);
  cv::boxFilter(f.mul(f), meanSq, CV_32F, box, cv::Point(-1, -1), true, cv::BORDER_REFLECT);
  cv::Mat var = meanSq - mean.mul(mean), spread;
  // A floor on the spread keeps flat areas (paper, a hand, a clipped highlight) flat instead of amplifying noise.
  cv::max(var, 16.0, var);
  cv::sqrt(var, spread);
  cv::Mat out;
  cv::Mat n = (f - mean) / spread;
  n.convertTo(out, CV_8U, 40.0, 128.0);
  return out;
}

}  // namespace imagetarget::detail
