#pragma once
// Refines a target's homography in a frame against the stored template: the frame is warped into the
// template's space with the current estimate, template points are followed by optical flow into the warped
// image, and the correction is fitted robustly. Aligning to the template (not to the last frame) is what
// keeps tracking from drifting.

#include <opencv2/core.hpp>

#include "imagetarget/TargetEntry.h"

namespace imagetarget::detail {

struct AlignResult {
  cv::Matx33d homography = cv::Matx33d::eye();  // target pixels -> frame pixels
  int inliers = 0;
  int usable = 0;  // template points that fell inside the frame
  bool ok = false;
};

struct AlignSettings {
  int minInliers = 12;
  double minInlierRatio = 0.3;
  int iterations = 2;
  int maxPoints = 120;  // template points used, spread evenly over the stored ones
  int window = 15;      // optical-flow window in pixels
  int flowLevels = 2;   // pyramid levels of the flow: more when the estimate may be further off
  // Rounds after the first start from the first round's result, within about a pixel of the answer: a
  // smaller, shallower flow is enough there (0 / -1: the first round's window / levels).
  int laterWindow = 0;
  int laterFlowLevels = -1;
  // Correct by an affine motion when the inliers are bunched on part of the page: for an estimate that is
  // already close (tracking), whose perspective is then kept.
  bool affineWhenBunched = false;
  // Leave out template points where the frame is flat (a hand, a clipped highlight): they neither confirm nor
  // refute the page, so only the rest count among the points in view (at least half of them always count).
  // Not for fast moves: motion blur flattens the frame too.
  bool skipFlat = false;
  // Keep the template's flow pyramid for the next call (tracking aligns the same pages in every frame).
  bool keepTemplatePyramid = false;
};

class TemplateAligner {
 public:
  static AlignResult Align(const cv::Mat& frame, const TargetEntry& target, const cv::Matx33d& estimate,
                           const AlignSettings& settings = {});
  // Pyramid level whose resolution best matches the target's size in the frame under `h`.
  static int LevelFor(const TargetEntry& target, const cv::Matx33d& h);
};

}  // namespace imagetarget::detail
