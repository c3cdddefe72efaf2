#pragma once
// Pages with a repeating pattern (the windows of a building, tiles, rows of type) can be matched a period
// off, over the whole page or over part of it: features match their neighbours' twins as well as their own,
// and the homography fitted to them is shifted, or stretched, by the period. The periods are found once per
// target, from the template's correlation with shifted copies of itself; a new detection of such a page is
// then checked against the frame: the same pose shifted by each period must not fit better, and no sizeable
// part of the page may fit clearly better a little off where the pose puts it.

#include <vector>

#include <opencv2/core.hpp>

#include "imagetarget/TargetEntry.h"

namespace imagetarget::detail {

class RepeatCheck {
 public:
  // Shifts (in original pixels) by which the page nearly repeats itself, strongest first, each with its
  // opposite; empty for a page without such a pattern. `contrast` is the page's contrast pyramid.
  static std::vector<cv::Point2f> FindRepeats(const std::vector<cv::Mat>& contrast, cv::Size imageSize);

  struct Verdict {
    cv::Point2f shift;     // of target.repeats whose pose fits the frame best; (0, 0): the pose itself
    double score = 0;      // the pose's correlation with the frame
    double shiftScore = 0; // the best shifted pose's (the pose's own when no shift fits better)
    int blocks = 0;        // textured blocks of the page
    int misplaced = 0;     // of them, those that fit clearly better a little off the pose
    double MisplacedShare() const { return blocks > 0 ? double(misplaced) / blocks : 0.0; }
  };
  // Checks the pose `h` (target pixels -> frame pixels) of a target with repeats in the grey frame.
  static Verdict Check(const cv::Mat& frame, const TargetEntry& target, const cv::Matx33d& h);

  // `h` moved by `shift` in target pixels.
  static cv::Matx33d Shifted(const cv::Matx33d& h, cv::Point2f shift);
};

}  // namespace imagetarget::detail
