#pragma once
// Prepares camera frames for recognition and tracking: an estimate of the sensor noise, smoothing of a
// noisy frame, and a contrast stretch of a dim one so that corner detection still finds the page's corners.

#include <opencv2/core.hpp>

namespace imagetarget::detail {

// Standard deviation of the frame's noise in grey levels (a fast estimate that texture inflates a little).
double EstimateNoise(const cv::Mat& gray);

// The frame smoothed in proportion to its noise; the frame itself when it is clean.
cv::Mat Denoise(const cv::Mat& gray, double noise);

// A dim or flat frame stretched to a normal contrast; the frame itself otherwise.
cv::Mat StretchContrast(const cv::Mat& gray);

// The frame with the glow of specular highlights (glossy paper under a lamp) subtracted: round near-white
// blobs whose brightness falls off smoothly around them. Their clipped cores are cleared in `mask`
// (CV_8U, 255 = look there; made when empty) so no corner is taken on the clipped edge. A frame without
// such a blob is returned as it is, at the cost of one small threshold.
cv::Mat RemoveGlare(const cv::Mat& gray, cv::Mat& mask);

}  // namespace imagetarget::detail
