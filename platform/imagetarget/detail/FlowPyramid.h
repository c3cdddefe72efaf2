#pragma once
// A frame's pyramid for pyramidal optical flow whose Scharr derivatives are computed only around the points
// the flow will start from. OpenCV's flow needs the derivatives of the previous frame, and only in windows
// around its points: a tracked page covers part of the frame, so computing them for the whole frame (as
// OpenCV does) wastes most of the work. The derivatives are the same numbers OpenCV computes.

#include <vector>

#include <opencv2/core.hpp>

namespace imagetarget::detail {

class FlowPyramid {
 public:
  // The grey pyramid of `gray` (CV_8UC1) for flow windows up to `window`, levels 0..maxLevel at most; the
  // buffers are kept from call to call. Forgets every derivative computed before.
  void Build(const cv::Mat& gray, cv::Size window, int maxLevel);
  bool Empty() const { return images_.empty(); }
  void Swap(FlowPyramid& other) noexcept;

  // The grey levels, padded as calcOpticalFlowPyrLK wants its next image.
  const std::vector<cv::Mat>& Images() const { return images_; }
  // Computes the derivatives wherever a flow with the build's window, starting from `points` (level-0
  // pixels), reads them, and returns the levels with derivatives interleaved (image, derivative, image, ...),
  // as calcOpticalFlowPyrLK takes a previous image. Elsewhere the derivatives are undefined.
  const std::vector<cv::Mat>& WithDerivatives(const std::vector<cv::Point2f>& points);

  // Scharr derivatives (dx, dy interleaved, CV_16SC2) of `gray` at the pixels of `area`, written to the same
  // pixels of `out` (gray's size): the values OpenCV's flow computes, edges reflected the same way.
  static void ScharrArea(const cv::Mat& gray, const cv::Rect& area, cv::Mat& out);

 private:
  cv::Size window_;
  std::vector<cv::Mat> images_;        // views into padded buffers
  std::vector<cv::Mat> derivatives_;   // per level, views into zero-padded buffers
  std::vector<cv::Mat> derivativeBuffers_;
  std::vector<cv::Mat> interleaved_;
};

}  // namespace imagetarget::detail
