#pragma once
// Scores a tracker's results against the ground truth of a synthetic camera: share of frames in which a
// visible page is found, corner error, false positives, frames from a page entering to its found event and
// from leaving to its lost event, and time per frame.

#include <map>
#include <string>
#include <vector>

#include "imagetarget/CameraSource.h"
#include "imagetarget/ImageTargetTypes.h"

namespace imagetarget {

struct EvaluationSummary {
  int frames = 0;
  int visiblePageFrames = 0;  // sum over pages of the frames each is visible in
  int foundPageFrames = 0;    // of those, frames in which the page was reported and measured
  double foundRate = 0;
  double medianCornerError = 0;  // pixels, over every corner of every found page-frame
  double p95CornerError = 0;
  double maxCornerError = 0;
  // Mean signed corner error (shown minus truth), pixels: a bias shared by all frames shows here.
  double meanErrorX = 0;
  double meanErrorY = 0;
  double jitterRms = 0;  // pixels: spread of the shown corners about their mean while the page stands still
  int stillPageFrames = 0;  // page-frames that went into the jitter
  int falsePositiveFrames = 0;  // frames reporting a page that is not there (or far from where it is)
  int falseFoundEvents = 0;
  std::vector<int> framesToFound;  // per entry of a page into view; -1 when it left again unfound
  std::vector<int> framesToLost;   // per exit of a page from view
  double medianMs = 0;
  double p95Ms = 0;
  double maxMs = 0;
};

class TrackingEvaluator {
 public:
  // Pixels beyond which a reported page counts as a false positive.
  explicit TrackingEvaluator(double falsePositiveDistance = 25.0);

  // Scores one frame; returns the mean corner error of each found page by name (pages not found are absent).
  std::map<std::string, double> Add(const CameraFrame& frame, const FrameResult& result);
  // Ends the open runs of still frames, so that Summary counts them.
  EvaluationSummary Summary();

 private:
  struct PageState {
    Corners lastTruth{};
    std::vector<Corners> still;  // shown corners while the truth has not moved
    bool wasVisible = false;
    int enteredAt = -1;  // frame of entry while waiting for the first found frame
    int leftAt = -1;     // frame of exit while waiting for the lost report
  };

  double fpDistance_;
  int frames_ = 0;
  int visible_ = 0;
  int found_ = 0;
  int fpFrames_ = 0;
  int falseFound_ = 0;
  void CloseStillRun(PageState& state);

  double stillSquares_ = 0;
  int stillCorners_ = 0;
  std::vector<double> errors_;
  cv::Point2d signedSum_{0, 0};
  std::vector<double> ms_;
  std::vector<int> toFound_;
  std::vector<int> toLost_;
  std::map<std::string, PageState> pages_;
};

}  // namespace imagetarget
