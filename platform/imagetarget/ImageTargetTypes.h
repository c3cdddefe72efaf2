#pragma once
// Small records shared by the image-target engine: corners, pose, events and per-frame results.
// Frame pixels follow OpenCV: the centre of pixel (0,0) is at (0,0), x right, y down.

#include <array>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

namespace imagetarget {

using TargetId = int;
constexpr TargetId kNoTarget = -1;

// Top-left, top-right, bottom-right, bottom-left corner of a target image. Corners are the outer edges of
// the image: in target pixels they are (-0.5,-0.5), (w-0.5,-0.5), (w-0.5,h-0.5), (-0.5,h-0.5).
using Corners = std::array<cv::Point2d, 4>;

// Pose of a target in the camera frame.
// Camera frame (OpenCV): origin at the optical centre, x right, y down, z forward (right-handed).
// Target frame: origin at the centre of the printed page, x along the top edge to the right, y along the
// left edge downwards, z into the page (away from a viewer in front of it); units are metres, so the page
// spans x in [-width/2, width/2] and y in [-height/2, height/2].
// A point p on the page is seen at rotation * p + translation in the camera frame.
struct Pose {
  cv::Matx33d rotation = cv::Matx33d::eye();
  cv::Vec3d translation{0, 0, 0};
  bool valid = false;

  // 4x4 rigid transform target -> camera in the conventions above.
  cv::Matx44d Matrix() const;
  // The same transform for a left-handed, Y-up, Z-forward engine: both frames get their y axis flipped
  // (S = diag(1,-1,1)), so camera y points up and the page's +y runs up its left edge; z keeps its sense.
  // Result = S * Matrix() * S.
  cv::Matx44d MatrixLeftHandedYUp() const;
};

enum class TargetEventKind { Found, Lost };

struct TargetEvent {
  TargetEventKind kind = TargetEventKind::Found;
  TargetId id = kNoTarget;
  std::string name;
};

// One target the tracker reports: found and tracked this frame, or found earlier and missed for fewer
// frames than the lost limit (then `missing` is set and the last good values are kept).
struct TrackedTarget {
  TargetId id = kNoTarget;
  std::string name;
  Corners corners{};     // filtered, for display
  Corners rawCorners{};  // this frame's measurement
  cv::Matx33d homography = cv::Matx33d::eye();  // target pixels -> frame pixels, from the filtered corners
  Pose pose;
  int inliers = 0;
  bool missing = false;
};

struct FrameResult {
  std::vector<TrackedTarget> targets;
  std::vector<TargetEvent> events;  // found and lost events of this frame, in order
  bool recognitionRan = false;
  double recognitionMs = 0;
  double trackingMs = 0;
  double totalMs = 0;
};

}  // namespace imagetarget
