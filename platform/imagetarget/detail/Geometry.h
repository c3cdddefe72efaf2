#pragma once
// Geometry helpers of the image-target engine: corner transforms, plausibility of a located quadrilateral.

#include <vector>

#include <opencv2/core.hpp>

#include "imagetarget/ImageTargetTypes.h"

namespace imagetarget::detail {

// Outer corners of an image of the given size, in its pixel coordinates.
Corners ImageCorners(cv::Size size);
Corners TransformCorners(const cv::Matx33d& h, const Corners& corners);
cv::Point2d Apply(const cv::Matx33d& h, cv::Point2d p);
// Maps pixel coordinates of an image scaled by (fx, fy) (pixel centres at integers) back to the original.
cv::Matx33d ScaledToOriginal(double fx, double fy);
double QuadArea(const Corners& quad);
// A quadrilateral that a printed page can project to: convex, same orientation as the page, no corner
// angle below `minAngleDeg`, no side shorter than `minSideRatio` of the longest side, area at least minArea.
bool PlausibleQuad(const Corners& quad, double minArea, double minAngleDeg = 20.0, double minSideRatio = 0.08);
// Whether `h` (page pixels -> frame pixels) can be a flat rectangle seen by a pinhole camera whose principal
// point is the frame's centre and whose horizontal field of view lies between 30 and 100 degrees: the page's
// two axes must come out at right angles and equally long for one such focal length. A homography fitted to
// part of a page that swings the hidden corners off fails it.
bool PlausiblePagePose(const cv::Matx33d& h, cv::Size frame, double tolerance = 0.12);
// Area of the part of the quadrilateral inside the rectangle [0,w) x [0,h), edges at -0.5.
double QuadAreaInsideFrame(const Corners& quad, cv::Size frame);
cv::Matx33d HomographyFromCorners(const Corners& from, const Corners& to);
double MaxCornerDistance(const Corners& a, const Corners& b);

}  // namespace imagetarget::detail
