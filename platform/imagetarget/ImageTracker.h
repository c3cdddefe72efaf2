#pragma once
// Recognises and tracks targets of a TargetDatabase in a camera stream, one frame at a time, and reports
// found and lost events with each page's corners, homography and pose. Recognition runs only while fewer
// pages are tracked than the limit and only where no tracked page lies; tracked pages are followed by
// optical flow and re-aligned to their templates every frame. Poses are in the OpenCV camera frame (see
// Pose in ImageTargetTypes.h).

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <opencv2/core.hpp>

#include "imagetarget/CameraIntrinsics.h"
#include "imagetarget/ImageTargetTypes.h"
#include "imagetarget/OneEuroFilter.h"
#include "imagetarget/TargetDatabase.h"
#include "imagetarget/detail/FlowPyramid.h"
#include "imagetarget/detail/Recognizer.h"

namespace imagetarget {

struct TrackerSettings {
  int maxSimultaneousTargets = 4;
  int framesBeforeFound = 2;       // consecutive frames a new page must be seen before it is found
  int missedFramesBeforeLost = 3;  // consecutive missed frames after which a found page is lost
  double recognitionBudgetMs = 16.0;  // per frame; a large database is spread over frames beyond it
  int recognitionInterval = 2;  // while a page is tracked, look for further pages every this many frames
  double horizontalFovDegrees = 60.0;
  std::string calibrationFile;  // when set, used instead of the field of view
  bool filterEnabled = true;
  OneEuroSettings filter{1.0, 2.0, 3.0};  // a moving page lags its corners by about a tenth of a pixel
  int minInliers = 12;
};

class ImageTracker {
 public:
  explicit ImageTracker(const TargetDatabase& database, TrackerSettings settings = {});
  ~ImageTracker();
  ImageTracker(const ImageTracker&) = delete;
  ImageTracker& operator=(const ImageTracker&) = delete;

  // `frame` is grey (CV_8UC1) or colour (BGR/BGRA); `timestamp` in seconds drives the filter.
  FrameResult ProcessFrame(const cv::Mat& frame, double timestamp);

  // Forgets every page (no lost events) and the frame size.
  void Reset();
  const TrackerSettings& Settings() const { return settings_; }
  void SetSettings(const TrackerSettings& settings);
  // Camera model in use; set from the first frame.
  std::optional<CameraIntrinsics> Intrinsics() const { return intrinsics_; }
  bool IsFound(TargetId id) const;
  // What the last recognition found and where its time went.
  const detail::RecognizerStats& RecognitionStats() const { return recognizer_.Stats(); }
  // Whether a tracked page's corners can still be a page seen by the camera: not a sliver, not folded, not
  // mirrored and not tiny. A page whose corners fail this is missed in that frame.
  static bool ShowableQuad(const Corners& quad, cv::Size frame);

 private:
  struct Track;

  bool TrackPage(Track& track, const cv::Mat& gray);
  void UpdateOutput(Track& track, double timestamp, bool measured);
  void PrepareIntrinsics(cv::Size size);

  const TargetDatabase& db_;
  TrackerSettings settings_;
  detail::Recognizer recognizer_;
  std::vector<Track> tracks_;
  detail::FlowPyramid prevPyramid_;
  detail::FlowPyramid currPyramid_;
  bool havePrevious_ = false;  // prevPyramid_ holds the last frame
  std::unordered_map<TargetId, double> recentlyLost_;  // when each page was last lost (timestamp)
  cv::Size frameSize_;
  std::optional<CameraIntrinsics> intrinsics_;
  uint64_t dbGeneration_ = 0;
  int framesSinceRecognition_ = 1 << 20;
  bool warnedEmpty_ = false;
};

}  // namespace imagetarget
