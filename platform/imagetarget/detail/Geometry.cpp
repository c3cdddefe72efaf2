/*
 * Plane geometry for a page's four corners and the 3x3 homographies that move them. Corners run
 * top-left, top-right, bottom-right, bottom-left with y down, and the signed area, the convexity
 * test and the frame overlap all depend on that order. Pixel centres lie on whole numbers, so an
 * image's edges lie half a pixel outside its first and last centres. The functions keep no state;
 * two of them judge whether a quad or a homography could be a real view of a page.
 */
#include "imagetarget/detail/Geometry.h"

#include <algorithm>
#include <cmath>

#include <opencv2/imgproc.hpp>

namespace imagetarget::detail {

Corners ImageCorners(cv::Size size) {
  const double w = size.width - 0.5, h = size.height - 0.5;
  return {cv::Point2d(-0.5, -0.5), cv::Point2d(w, -0.5), cv::Point2d(w, h), cv::Point2d(-0.5, h)};
}

cv::Point2d Apply(const cv::Matx33d& h, cv::Point2d p) {
  const cv::Vec3d v = h * cv::Vec3d(p.x, p.y, 1.0);
  // A point on the horizon would divide by zero; the clamp sends it very far away instead, so the
  // result stays finite for ordinary input.
  const double z = std::abs(v[2]) < 1e-12 ? 1e-12 : v[2];
  return {v[0] / z, v[1] / z};
}

Corners TransformCorners(const cv::Matx33d& h, const Corners& corners) {
  Corners out;
  for (size_t i = 0; i < 4; ++i) out[i] = Apply(h, corners[i]);
  return out;
}

cv::Matx33d ScaledToOriginal(double fx, double fy) {
  // x_scaled + 0.5 = f * (x_orig + 0.5)
  const double ix = 1.0 / fx, iy = 1.0 / fy;
  // Solved for x_orig: at f = 0.5, scaled pixel 0 maps to 1 - 0.5 = 0.5, midway between original
  // pixels 0 and 1.
  return cv::Matx33d(ix, 0, 0.5 * ix - 0.5, 0, iy, 0.5 * iy - 0.5, 0, 0, 1);
}

double QuadArea(const Corners& q) {
  double a = 0;
  for (size_t i = 0; i < 4; ++i) {
    const auto& p = q[i];
    const auto& n = q[(i + 1) % 4];
    a += p.x * n.y - n.x * p.y;
  }
  return 0.5 * a;  // positive for the page's own (clockwise on screen, y down) order
}

bool PlausibleQuad(const Corners& q, double minArea, double minAngleDeg, double minSideRatio) {
  for (const auto& p : q) {
    // Must come first: comparisons with NaN are false, so the rejections below would let it
    // through.
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
  }
  if (QuadArea(q) < minArea) return false;
  double longest = 0, shortest = 1e300;
  const double minSin = std::sin(minAngleDeg * CV_PI / 180.0);
  for (size_t i = 0; i < 4; ++i) {
    const cv::Point2d a = q[(i + 3) % 4], b = q[i], c = q[(i + 1) % 4];
    const cv::Point2d u = a - b, v = c - b;
    const double lu = std::hypot(u.x, u.y), lv = std::hypot(v.x, v.y);
    if (lu < 1e-6 || lv < 1e-6) return false;
    // With y down and the page order TL,TR,BR,BL every turn has the same sign on a convex quad.
    const double cross = v.x * u.y - v.y * u.x;
    // The quotient is the sine of the corner's angle: with a 20 degree minimum, corners below 20
    // or above 160 degrees fail, and reflex ones are negative.
    if (cross / (lu * lv) < minSin) return false;
    longest = std::max(longest, lv);
    shortest = std::min(shortest, lv);
  }
  return shortest >= minSideRatio * longest;
}

double QuadAreaInsideFrame(const Corners& quad, cv::Size frame) {
  std::vector<cv::Point2f> poly, rect, inter;
  for (const auto& p : quad) poly.emplace_back(float(p.x), float(p.y));
  if (QuadArea(quad) <= 0) return 0;
  const float w = float(frame.width) - 0.5f, h = float(frame.height) - 0.5f;
  rect = {{-0.5f, -0.5f}, {w, -0.5f}, {w, h}, {-0.5f, h}};
  const float area = cv::intersectConvexConvex(poly, rect, inter, true);
  return area > 0 ? double(area) : 0.0;
}

cv::Matx33d HomographyFromCorners(const Corners& from, const Corners& to) {
  // Solved here in double precision; getPerspectiveTransform takes float points only.
  cv::Mat A(8, 8, CV_64F), B(8, 1, CV_64F);
  for (int i = 0; i < 4; ++i) {
    const double x = from[size_t(i)].x, y = from[size_t(i)].y, u = to[size_t(i)].x, v = to[size_t(i)].y;
    // From u = (s0 x + s1 y + s2) / (s6 x + s7 y + 1), multiplied out to be linear in the eight
    // unknowns; r1 does the same for v.
    double r0[8] = {x, y, 1, 0, 0, 0, -x * u, -y * u};
    double r1[8] = {0, 0, 0, x, y, 1, -x * v, -y * v};
    for (int j = 0; j < 8; ++j) {
      A.at<double>(2 * i, j) = r0[j];
      A.at<double>(2 * i + 1, j) = r1[j];
    }
    B.at<double>(2 * i) = u;
    B.at<double>(2 * i + 1) = v;
  }
  cv::Mat x;
  // Degenerate corners, such as three on a line, can make the system singular; the caller then
  // gets the identity, with no other sign of failure.
  if (!cv::solve(A, B, x, cv::DECOMP_LU)) return cv::Matx33d::eye();
  const double* s = x.ptr<double>();
  return cv::Matx33d(s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7], 1.0);
}

double MaxCornerDistance(const Corners& a, const Corners& b) {
  double m = 0;
  for (size_t i = 0; i < 4; ++i) m = std::max(m, cv::norm(a[i] - b[i]));
  return m;
}

bool PlausiblePagePose(const cv::Matx33d& h, cv::Size frame, double tolerance) {
  // With the principal point at the origin, h = K [r1 r2 t] up to scale, K = diag(f, f, 1).
  const cv::Matx33d shift(1, 0, -0.5 * (frame.width - 1), 0, 1, -0.5 * (frame.height - 1), 0, 0, 1);
  const cv::Matx33d a = shift * h;
  // The focal length is unknown, so 13 values are tried, spaced by a constant ratio between
  // horizontal views of 100 and 30 degrees: about 269 to 1194 pixels for a 640-pixel-wide frame.
  const double fMin = 0.5 * frame.width / std::tan(0.5 * 100.0 * CV_PI / 180.0);
  const double fMax = 0.5 * frame.width / std::tan(0.5 * 30.0 * CV_PI / 180.0);
  for (int k = 0; k <= 12; ++k) {
    const double f = fMin * std::pow(fMax / fMin, k / 12.0);
    const cv::Vec3d r1(a(0, 0) / f, a(1, 0) / f, a(2, 0)), r2(a(0, 1) / f, a(1, 1) / f, a(2, 1));
    const double n1 = cv::norm(r1), n2 = cv::norm(r2);
    if (!(n1 > 0) || !(n2 > 0)) continue;
    const double skew = std::abs(r1.dot(r2)) / (n1 * n2);
    // For a rotation, r1 and r2 are perpendicular and equally long; the logarithm treats ratios of
    // 2 and 1/2 alike.
    const double stretch = std::abs(std::log(n1 / n2));
    if (skew < tolerance && stretch < tolerance) return true;
  }
  return false;
}

}  // namespace imagetarget::detail
