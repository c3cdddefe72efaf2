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

}  // namespace imagetarget::detail
