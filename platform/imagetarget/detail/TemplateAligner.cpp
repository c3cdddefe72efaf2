#include "imagetarget/detail/TemplateAligner.h"

#include <algorithm>
#include <cmath>

#include <opencv2/calib3d.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/video/tracking.hpp>

#include "imagetarget/detail/Geometry.h"
#include "imagetarget/detail/LocalContrast.h"

namespace imagetarget::detail {

namespace {
constexpr double kBunchedShare = 0.4;        // of the template: inliers covering less are bunched
constexpr double kBunchedCornerStep = 2.0;  // template pixels a round may bend a bunched page's perspective

// The template level's flow pyramid with its derivatives, as calcOpticalFlowPyrLK would build it inside
// every call. `kept` holds the pyramids of recent calls (most recent last); each holds a reference to its
// template's pixels, so a template's address cannot be taken over by another while it is kept.
struct TemplatePyramid {
  cv::Mat source;
  cv::Size window;
  int levels = 0;
  std::vector<cv::Mat> pyramid;
};

const std::vector<cv::Mat>& PyramidFor(std::vector<TemplatePyramid>& kept, size_t keep, const cv::Mat& tmpl,
                                       cv::Size window, int levels) {
  for (size_t i = 0; i < kept.size(); ++i) {
    const TemplatePyramid& k = kept[i];
    // A pyramid built for a larger window and more levels serves a smaller flow as well: the flow reads the
    // same pixels of its levels and of their padding (mirrored the same way, derivatives zero).
    if (k.source.u && k.source.data == tmpl.data && k.source.size() == tmpl.size() && k.window.width >= window.width &&
        k.window.height >= window.height && k.levels >= levels) {
      std::rotate(kept.begin() + ptrdiff_t(i), kept.begin() + ptrdiff_t(i) + 1, kept.end());
      return kept.back().pyramid;
    }
  }
  while (!kept.empty() && kept.size() >= keep) kept.erase(kept.begin());
  TemplatePyramid p{tmpl, window, levels, {}};
  cv::buildOpticalFlowPyramid(tmpl, p.pyramid, window, levels, true, cv::BORDER_REFLECT_101, cv::BORDER_CONSTANT, false);
  kept.push_back(std::move(p));
  return kept.back().pyramid;
}

constexpr size_t kKeptTemplatePyramids = 8;  // two levels each of four tracked pages

// out(x, y) = frame(w * (x, y, 1)), bilinear, edges repeated: warpPerspective with WARP_INVERSE_MAP, but the
// per-pixel projection in float instead of double (a third of the warp's time; both are rounded to 1/32
// pixel for the interpolation, so at most a few pixels of a page differ by a grey level or two).
void WarpToTemplate(const cv::Mat& frame, const cv::Matx33d& w, cv::Mat& out) {
  thread_local cv::Mat mapBuffer;
  cv::Mat map = ScratchArea(mapBuffer, out.size(), CV_32FC2);
  const float ax = float(w(0, 0)), ay = float(w(1, 0)), az = float(w(2, 0));
  for (int y = 0; y < out.rows; ++y) {
    const float bx = float(w(0, 1) * y + w(0, 2)), by = float(w(1, 1) * y + w(1, 2)), bz = float(w(2, 1) * y + w(2, 2));
    float* m = map.ptr<float>(y);
    for (int x = 0; x < out.cols; ++x) {
      const float inv = 1.0f / (bz + az * float(x));
      m[2 * x] = (bx + ax * float(x)) * inv;
      m[2 * x + 1] = (by + ay * float(x)) * inv;
    }
  }
  cv::remap(frame, out, map, cv::noArray(), cv::INTER_LINEAR, cv::BORDER_REPLICATE);
}
}  // namespace

int TemplateAligner::LevelFor(const TargetEntry& target, const cv::Matx33d& h) {
  const double screenArea = std::abs(QuadArea(TransformCorners(h, target.ImageCorners())));
  const cv::Mat& l0 = target.contrast.front();
  const double ratio = std::sqrt(std::max(screenArea, 1.0) / double(l0.cols * l0.rows));  // screen / level 0
  int level = int(std::floor(std::log2(1.0 / std::max(ratio, 1e-6)) + 0.5));
  return std::clamp(level, 0, int(target.contrast.size()) - 1);
}

AlignResult TemplateAligner::Align(const cv::Mat& frame, const TargetEntry& target, const cv::Matx33d& estimate,
                                   const AlignSettings& settings) {
  AlignResult result;
  result.homography = estimate;
  cv::Matx33d h = estimate;
  const cv::Rect2d inside(2, 2, frame.cols - 5, frame.rows - 5);
  std::vector<TemplatePyramid> thisCall;
  for (int iter = 0; iter < settings.iterations; ++iter) {
    const int level = LevelFor(target, h);
    const cv::Mat& tmpl = target.contrast[size_t(level)];
    const cv::Matx33d toOriginal = target.LevelToOriginal(level);
    const cv::Matx33d w = h * toOriginal;  // level pixels -> frame pixels

    std::vector<cv::Point2f> from;
    const auto& pts = target.trackPoints[size_t(level)];
    from.reserve(pts.size());
    const double step = std::max(1.0, double(pts.size()) / std::max(1, settings.maxPoints));
    for (double k = 0; k < double(pts.size()); k += step) {
      const cv::Point2f& p = pts[size_t(k)];
      const cv::Point2d f = Apply(w, cv::Point2d(p.x, p.y));
      if (inside.contains(f)) from.push_back(p);
    }
    if (int(from.size()) < settings.minInliers) return result;

    // Kept between calls: tracking warps every page in every frame.
    thread_local cv::Mat greyBuffer, warpedBuffer;
    cv::Mat grey = ScratchArea(greyBuffer, tmpl.size(), CV_8U), warped = ScratchArea(warpedBuffer, tmpl.size(), CV_8U);
    WarpToTemplate(frame, w, grey);
    // A template corner where the frame is flat is hidden (a hand, a clipped highlight): it can neither
    // confirm nor refute the page. At least half of the points in view count, so a page cannot pass on a
    // handful of points alone.
    const size_t inView = from.size();
    if (settings.skipFlat) {
      from.erase(std::remove_if(from.begin(), from.end(), [&](const cv::Point2f& p) { return PatchSpread(grey, p) < kFlatPatchSpread; }),
                 from.end());
    }
    result.usable = int(std::max(from.size(), (inView + 1) / 2));
    if (int(from.size()) < settings.minInliers) return result;
    // Compare local contrast rather than grey levels: lighting, shadows and highlights drop out.
    LocalContrast(grey, warped);
    std::vector<cv::Point2f> to = from;
    std::vector<uchar> status;
    std::vector<float> err;
    // Tracking's pyramids are kept from frame to frame; a recognition's only from round to round.
    thread_local std::vector<TemplatePyramid> keptForTracking;
    std::vector<TemplatePyramid>& kept = settings.keepTemplatePyramid ? keptForTracking : thisCall;
    const bool later = iter > 0;
    const int side = later && settings.laterWindow > 0 ? settings.laterWindow : settings.window;
    const int flowLevels = later && settings.laterFlowLevels >= 0 ? settings.laterFlowLevels : settings.flowLevels;
    const cv::Size window(side, side);
    const auto& tmplPyramid = PyramidFor(kept, settings.keepTemplatePyramid ? kKeptTemplatePyramids : 1, tmpl, window,
                                         flowLevels);
    cv::calcOpticalFlowPyrLK(tmplPyramid, warped, from, to, status, err, window, flowLevels,
                             cv::TermCriteria(cv::TermCriteria::COUNT | cv::TermCriteria::EPS, 20, 0.02),
                             cv::OPTFLOW_USE_INITIAL_FLOW, 1e-3);
    std::vector<cv::Point2f> a, b;
    for (size_t i = 0; i < from.size(); ++i) {
      if (status[i] && cv::norm(to[i] - from[i]) < 0.25 * std::max(tmpl.cols, tmpl.rows)) {
        a.push_back(from[i]);
        b.push_back(to[i]);
      }
    }
    if (int(a.size()) < settings.minInliers) return result;
    std::vector<uchar> inl;
    cv::Mat hc = cv::findHomography(a, b, cv::RANSAC, 1.5, inl, 500, 0.995);
    if (hc.empty()) return result;
    const int inliers = cv::countNonZero(inl);
    if (inliers < settings.minInliers || inliers < settings.minInlierRatio * double(result.usable)) return result;
    cv::Matx33d correction(hc);
    // Inliers bunched on part of the page (a hand over the rest) pin a homography down there only: its far
    // corners could swing anywhere. An affine correction of the last estimate keeps their perspective, bent a
    // little towards the homography's.
    std::vector<cv::Point2f> ia, ib;
    for (size_t i = 0; i < a.size() && settings.affineWhenBunched; ++i) {
      if (inl[i]) {
        ia.push_back(a[i]);
        ib.push_back(b[i]);
      }
    }
    // A page partly out of the frame keeps its homography: its points in view are bunched by the frame's edge.
    bool wholeInView = true;
    for (const auto& c : TransformCorners(h, target.ImageCorners())) wholeInView = wholeInView && inside.contains(c);
    std::vector<cv::Point2f> hull;
    if (!ia.empty()) cv::convexHull(ia, hull);
    if (settings.affineWhenBunched && wholeInView &&
        cv::contourArea(hull) < kBunchedShare * double(tmpl.cols) * double(tmpl.rows)) {
      // The points are RANSAC's inliers already: a least-squares fit is enough.
      cv::Mat lhs(int(2 * ia.size()), 6, CV_64F, cv::Scalar(0)), rhs(int(2 * ia.size()), 1, CV_64F), x;
      for (size_t i = 0; i < ia.size(); ++i) {
        double* r0 = lhs.ptr<double>(int(2 * i));
        double* r1 = lhs.ptr<double>(int(2 * i + 1));
        r0[0] = r1[3] = ia[i].x;
        r0[1] = r1[4] = ia[i].y;
        r0[2] = r1[5] = 1.0;
        rhs.at<double>(int(2 * i)) = ib[i].x;
        rhs.at<double>(int(2 * i + 1)) = ib[i].y;
      }
      if (!cv::solve(lhs, rhs, x, cv::DECOMP_QR)) return result;
      const cv::Matx33d affine(x.at<double>(0), x.at<double>(1), x.at<double>(2), x.at<double>(3), x.at<double>(4),
                               x.at<double>(5), 0, 0, 1);
      // The kept perspective goes stale as the page turns under the hand, while a homography of bunched points
      // may swing its far corners on one frame's noise: the corners are bent towards the homography's by a
      // few pixels a round, so the perspective follows what the points keep saying and no single frame jumps.
      const Corners box = ImageCorners(tmpl.size());
      const Corners byAffine = TransformCorners(affine, box), byHomography = TransformCorners(correction, box);
      Corners stepped = byAffine;
      for (size_t c = 0; c < 4; ++c) {
        const cv::Point2d d = byHomography[c] - byAffine[c];
        const double n = std::hypot(d.x, d.y);
        if (std::isfinite(n)) stepped[c] += n > kBunchedCornerStep ? d * (kBunchedCornerStep / n) : d;
      }
      correction = HomographyFromCorners(box, stepped);
    }
    const cv::Matx33d next = w * correction * toOriginal.inv();
    const double moved = MaxCornerDistance(TransformCorners(next, target.ImageCorners()),
                                           TransformCorners(h, target.ImageCorners()));
    h = next * (1.0 / next(2, 2));
    result.homography = h;
    result.inliers = inliers;
    result.ok = true;
    if (moved < 1.0) break;  // a second round only pays after a large correction
  }
  return result;
}

}  // namespace imagetarget::detail
