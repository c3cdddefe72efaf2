#pragma once
// Local contrast normalisation: every pixel's distance from the mean of its neighbourhood, in units of
// that neighbourhood's spread. Gain, offset, shading, vignetting and a dim frame all drop out, so a page
// half in shadow, under a highlight or in low light still looks like its template to optical flow.

#include <opencv2/core.hpp>

namespace imagetarget::detail {

// 8-bit result: 128 + 40 * (pixel - local mean) / local spread, clipped.
cv::Mat LocalContrast(const cv::Mat& gray, int window = 9);

}  // namespace imagetarget::detail
