#include "imagetarget/detail/FrameConditioning.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include <opencv2/imgproc.hpp>

namespace imagetarget::detail {

namespace {

constexpr double kNoisy = 6.0;        // grey levels of noise from which a frame is smoothed
constexpr double kFlatSpread = 38.0;  // standard deviation below which a frame is stretched
constexpr double kWantedSpread = 52.0;

// Glare: a blob is looked for on a quarter-size copy of the frame, where noise has averaged out.
constexpr int kGlareScale = 4;
constexpr int kGlareCore = 232;       // grey level of a highlight's (nearly) clipped core
constexpr int kClipBand = 6;          // grey levels below the frame's brightest that count as clipped
constexpr int kMinClipped = 32;       // full-size clipped pixels a highlight has at least
constexpr double kClippedShare = 0.2; // of its core's full-size pixels
constexpr int kMinCoreArea = 3;       // in quarter-size pixels
constexpr double kMaxCoreShare = 0.02;  // a larger bright area is a white page or a lamp, not a highlight
constexpr double kMinFill = 0.3;      // share of its bounding box a round blob fills
constexpr int kMinGlow = 40;          // grey levels a glow must add round its core
constexpr int kMinHalo = 4;           // quarter-size pixels over which a glow fades (a white label stops sharply)
constexpr int kMaxRadius = 60;        // quarter-size pixels
constexpr double kRingShare = 0.85;   // the share of a ring below its level
constexpr double kFloorShare = 0.2;   // the share of a ring below its dark level
constexpr double kFloorRise = 0.4;    // how much of the glow the dark level must show near the core

// A blob's place and shape in the quarter-size frame: distances follow its ellipse (a highlight on a
// tilted page is stretched).
struct Blob {
  cv::Point2d centre;
  cv::Matx22d shape = cv::Matx22d::eye();  // distance^2 = q' shape q, in quarter-size pixels
  int reach = 0;
  double coreRadius = 0;
};

double Distance(const Blob& b, double dx, double dy) {
  return std::sqrt(std::max(0.0, b.shape(0, 0) * dx * dx + 2 * b.shape(0, 1) * dx * dy + b.shape(1, 1) * dy * dy));
}

// The glow (grey levels to subtract) by distance from the blob's centre, in quarter-size pixels; empty when
// the surroundings do not fade smoothly from the blob (a white label or a lamp stops sharply).
std::vector<float> GlowProfile(const cv::Mat& small, const Blob& b) {
  const int reach = b.reach;
  const cv::Rect window = cv::Rect(int(b.centre.x) - reach, int(b.centre.y) - reach, 2 * reach + 1, 2 * reach + 1) &
                          cv::Rect(0, 0, small.cols, small.rows);
  constexpr int kBins = 64;  // grey levels in steps of 4
  std::vector<int> hist(size_t(reach) * kBins, 0), count(size_t(reach), 0);
  for (int y = window.y; y < window.br().y; ++y) {
    const uint8_t* row = small.ptr<uint8_t>(y);
    for (int x = window.x; x < window.br().x; ++x) {
      const int r = int(Distance(b, x - b.centre.x, y - b.centre.y));
      if (r >= reach) continue;
      ++hist[size_t(r) * kBins + row[x] / 4];
      ++count[size_t(r)];
    }
  }
  // Each ring's upper level: the glow lies on paper only, and a ring also crosses what lies beside the
  // paper and the paper's dark texture; its brighter part is the glow on the paper's lighter areas.
  // Its darker part must rise towards the blob too: light adds to all of the paper, while a white object
  // beside dark texture leaves the dark texture as it is.
  auto share = [&](int r, double part) {
    int seen = 0, bin = 0;
    while (bin < kBins - 1 && (seen += hist[size_t(r) * kBins + bin]) < part * count[size_t(r)]) ++bin;
    return float(bin * 4 + 2);
  };
  std::vector<float> profile(size_t(reach), 255.f), floor(size_t(reach), 255.f);
  for (int r = 0; r < reach; ++r) {
    const float previous = r > 0 ? profile[size_t(r - 1)] : 255.f, previousFloor = r > 0 ? floor[size_t(r - 1)] : 255.f;
    if (count[size_t(r)] < 4) {
      profile[size_t(r)] = previous;
      floor[size_t(r)] = previousFloor;
      continue;
    }
    // Falling monotonically outwards: texture and other objects only add bumps.
    profile[size_t(r)] = std::min(share(r, kRingShare), previous);
    floor[size_t(r)] = std::min(share(r, kFloorShare), previousFloor);
  }
  // The glow ends where the profile stops falling; what lies there is the paper's own level.
  const int first = std::max(1, int(std::ceil(b.coreRadius)));
  int end = -1;
  for (int r = first; r + 3 < reach; ++r) {
    if (profile[size_t(r)] - profile[size_t(r + 3)] < 3) {
      end = r;
      break;
    }
  }
  if (end < 0 || end - first < kMinHalo) return {};
  const float base = profile[size_t(end)];
  const float amplitude = profile[size_t(first)] - base;
  if (amplitude < kMinGlow) return {};
  const int nearRing = std::min(end, first + 2);
  if (floor[size_t(nearRing)] - floor[size_t(end)] < kFloorRise * amplitude) return {};
  std::vector<float> glow(size_t(reach) + 1, 0.f);
  for (int r = 0; r < end; ++r) glow[size_t(r)] = profile[size_t(r)] - base;
  return glow;
}

}  // namespace

double EstimateNoise(const cv::Mat& gray) {
  // The mean absolute response of a kernel that cancels planes and most edges (Immerkaer's method), over
  // the inner pixels; runs on every frame, so in integers and without temporaries.
  CV_Assert(gray.type() == CV_8UC1);
  if (gray.cols < 3 || gray.rows < 3) return 0;
  int64_t sum = 0;
  for (int y = 1; y + 1 < gray.rows; ++y) {
    const uint8_t* a = gray.ptr<uint8_t>(y - 1);
    const uint8_t* b = gray.ptr<uint8_t>(y);
    const uint8_t* c = gray.ptr<uint8_t>(y + 1);
    int rowSum = 0;
    for (int x = 1; x + 1 < gray.cols; ++x) {
      const int r = a[x - 1] - 2 * a[x] + a[x + 1] - 2 * (b[x - 1] - 2 * b[x] + b[x + 1]) + c[x - 1] - 2 * c[x] + c[x + 1];
      rowSum += r < 0 ? -r : r;
    }
    sum += rowSum;
  }
  const double meanAbs = double(sum) / (double(gray.cols - 2) * double(gray.rows - 2));
  return std::sqrt(CV_PI / 2) * meanAbs / 6.0;
}

cv::Mat Denoise(const cv::Mat& gray, double noise) {
  if (noise < kNoisy) return gray;
  cv::Mat out;
  cv::GaussianBlur(gray, out, cv::Size(), std::clamp(noise / 9.0, 0.8, 1.8));
  return out;
}

cv::Mat StretchContrast(const cv::Mat& gray) {
  cv::Scalar mean, spread;
  cv::meanStdDev(gray, mean, spread);
  if (spread[0] >= kFlatSpread || spread[0] < 1.0) return gray;
  const double gain = std::min(4.0, kWantedSpread / spread[0]);
  cv::Mat out;
  gray.convertTo(out, CV_8U, gain, 128.0 - gain * mean[0]);
  return out;
}

cv::Mat RemoveGlare(const cv::Mat& gray, cv::Mat& mask) {
  CV_Assert(gray.type() == CV_8UC1);
  if (gray.cols < 8 * kGlareScale || gray.rows < 8 * kGlareScale) return gray;
  // Runs on every recognised frame: the common frame without a highlight leaves after a few cheap steps.
  thread_local cv::Mat small, bright, labels, stats, centroids, clipped;
  cv::resize(gray, small, cv::Size(gray.cols / kGlareScale, gray.rows / kGlareScale), 0, 0, cv::INTER_LINEAR);
  cv::compare(small, kGlareCore, bright, cv::CMP_GE);
  if (cv::countNonZero(bright) < kMinCoreArea) return gray;
  // A highlight clips: its core is a plateau at the frame's top level, where smooth bright texture peaks
  // in a few pixels only.
  const cv::Rect frame(0, 0, gray.cols, gray.rows);
  const cv::Rect brightBox = cv::boundingRect(bright);
  const cv::Rect around = cv::Rect(brightBox.tl() * kGlareScale, brightBox.size() * kGlareScale) & frame;
  double brightest = 0;
  cv::minMaxLoc(gray(around), nullptr, &brightest);
  cv::compare(gray(around), brightest - kClipBand, clipped, cv::CMP_GE);  // over `around` only
  if (brightest < kGlareCore || cv::countNonZero(clipped) < kMinClipped) return gray;
  const int n = cv::connectedComponentsWithStats(bright(brightBox), labels, stats, centroids, 8, CV_32S);
  cv::Mat out;
  for (int i = 1; i < n; ++i) {
    const int area = stats.at<int>(i, cv::CC_STAT_AREA);
    const cv::Rect box(stats.at<int>(i, cv::CC_STAT_LEFT) + brightBox.x, stats.at<int>(i, cv::CC_STAT_TOP) + brightBox.y,
                       stats.at<int>(i, cv::CC_STAT_WIDTH), stats.at<int>(i, cv::CC_STAT_HEIGHT));
    if (area < kMinCoreArea || area > kMaxCoreShare * double(small.total()) || area < kMinFill * box.area()) continue;
    const cv::Rect fullBox = cv::Rect(box.tl() * kGlareScale, box.size() * kGlareScale) & around;
    if (cv::countNonZero(clipped(fullBox - around.tl())) < std::max(double(kMinClipped), kClippedShare * area * kGlareScale * kGlareScale)) continue;
    Blob blob;
    blob.centre = cv::Point2d(centroids.at<double>(i, 0) + brightBox.x, centroids.at<double>(i, 1) + brightBox.y);
    if (area >= 12) {
      // The blob's second moments give its ellipse; the distance is scaled to keep its area's radius.
      cv::Matx22d cov = cv::Matx22d::zeros();
      for (int y = box.y; y < box.br().y; ++y) {
        const int* row = labels.ptr<int>(y - brightBox.y) - brightBox.x;
        for (int x = box.x; x < box.br().x; ++x) {
          if (row[x] != i) continue;
          const double dx = x - blob.centre.x, dy = y - blob.centre.y;
          cov += cv::Matx22d(dx * dx, dx * dy, dx * dy, dy * dy);
        }
      }
      cov *= 1.0 / area;
      const double det = cov(0, 0) * cov(1, 1) - cov(0, 1) * cov(1, 0);
      const double aspect = (cov(0, 0) + cov(1, 1)) / (2 * std::sqrt(std::max(det, 1e-9)));
      if (det > 1e-6 && aspect < 4) blob.shape = cov.inv() * std::sqrt(det);
    }
    blob.coreRadius = std::sqrt(area / CV_PI);
    blob.reach = std::min(kMaxRadius, int(8 * blob.coreRadius) + 12);
    const std::vector<float> glow = GlowProfile(small, blob);
    if (glow.empty()) continue;
    if (out.empty()) out = gray.clone();
    if (mask.empty()) mask = cv::Mat(gray.size(), CV_8U, cv::Scalar(255));
    // The glow drawn at quarter size, then subtracted at full size.
    const cv::Rect near = cv::Rect(int(blob.centre.x) - blob.reach, int(blob.centre.y) - blob.reach, 2 * blob.reach + 1,
                                   2 * blob.reach + 1) & cv::Rect(0, 0, small.cols, small.rows);
    cv::Mat glowSmall(near.size(), CV_32F);
    for (int y = 0; y < near.height; ++y) {
      float* row = glowSmall.ptr<float>(y);
      for (int x = 0; x < near.width; ++x) {
        const double r = Distance(blob, near.x + x - blob.centre.x, near.y + y - blob.centre.y);
        const int r0 = int(r);
        const double t = r - r0;
        row[x] = r0 + 1 >= blob.reach ? 0.f : float(glow[size_t(r0)] * (1 - t) + glow[size_t(r0 + 1)] * t);
      }
    }
    cv::GaussianBlur(glowSmall, glowSmall, cv::Size(5, 5), 1.0);
    cv::Mat glowLevels, glowFull;
    glowSmall.convertTo(glowLevels, CV_8U);
    const cv::Rect window = cv::Rect(near.x * kGlareScale, near.y * kGlareScale, near.width * kGlareScale,
                                     near.height * kGlareScale) & cv::Rect(0, 0, gray.cols, gray.rows);
    cv::resize(glowLevels, glowFull, near.size() * kGlareScale, 0, 0, cv::INTER_LINEAR);
    cv::Mat part = out(window);
    cv::subtract(part, glowFull(cv::Rect(0, 0, window.width, window.height)), part);
    // No corners on or right beside the clipped core: its edge is the lamp's, not the page's.
    const cv::Rect margin = cv::Rect(fullBox.tl() - cv::Point(8, 8), fullBox.size() + cv::Size(16, 16)) & frame;
    cv::Mat core(margin.size(), CV_8U, cv::Scalar(0));
    const cv::Rect inside = margin & around;
    clipped(inside - around.tl()).copyTo(core(inside - margin.tl()));
    cv::dilate(core, core, cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(9, 9)));
    mask(margin).setTo(0, core);
  }
  return out.empty() ? gray : out;
}

}  // namespace imagetarget::detail
