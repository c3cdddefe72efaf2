#pragma once
// Local contrast normalisation: every pixel's distance from the mean of its neighbourhood, in units of
// that neighbourhood's spread. Gain, offset, shading, vignetting and a dim frame all drop out, so a page
// half in shadow, under a highlight or in low light still looks like its template to optical flow.

#include <opencv2/core.hpp>

namespace imagetarget::detail {

// 8-bit result: 128 + 40 * (pixel - local mean) / local spread, clipped. `gray` is CV_8UC1.
cv::Mat LocalContrast(const cv::Mat& gray, int window = 9);
// The same into `out`, whose buffer is reused when it has the size already.
void LocalContrast(const cv::Mat& gray, cv::Mat& out, int window = 9);

// Grey levels of standard deviation below which a 9x9 patch is flat (skin, a clipped highlight, blank paper):
// it can show no template corner and follows nothing of a page.
constexpr double kFlatPatchSpread = 6.0;
// Standard deviation of the grey levels in the 9x9 window around `p` (moved inside `grey` when near its edge).
double PatchSpread(const cv::Mat& grey, cv::Point2f p);

// An image of `size` and `type` over the bytes of `buffer`, which grows when needed and is otherwise reused:
// per-frame work that needs an image of a changing size allocates (and faults in) no new memory. The result
// is valid until the buffer is next used.
cv::Mat ScratchArea(cv::Mat& buffer, cv::Size size, int type);

}  // namespace imagetarget::detail
