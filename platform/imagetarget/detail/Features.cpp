#include "imagetarget/detail/Features.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include <opencv2/imgproc.hpp>

namespace imagetarget::detail {

namespace {

constexpr int kLevels = 8;
constexpr float kScaleFactor = 1.2f;
constexpr int kEdge = 31;       // ORB's edge threshold and patch size
constexpr int kHalfPatch = 15;
constexpr int kHarrisBlock = 7;
constexpr float kHarrisK = 0.04f;

// The corners ORB's detector finds (FAST on every level of its pyramid, the strongest by FAST score, then
// by Harris score, per level), the same keypoints in the same order, but without their orientation: that is
// only computed for the ones kept. FAST runs only where a corner can survive ORB's edge threshold.
struct OrbCorners {
  std::vector<cv::Mat> levels;
  std::vector<float> scales;
  std::vector<cv::KeyPoint> keypoints;  // level pixels
};

void HarrisScores(const cv::Mat& img, std::vector<cv::KeyPoint>& pts) {
  const int step = int(img.step1()), r = kHarrisBlock / 2;
  const float scale = 1.f / float((1 << 2) * kHarrisBlock * 255.f);
  const float scale4 = scale * scale * scale * scale;
  for (cv::KeyPoint& k : pts) {
    const uint8_t* p0 = img.ptr<uint8_t>(cvRound(k.pt.y) - r) + cvRound(k.pt.x) - r;
    int a = 0, b = 0, c = 0;
    for (int i = 0; i < kHarrisBlock; ++i) {
      for (int j = 0; j < kHarrisBlock; ++j) {
        const uint8_t* p = p0 + i * step + j;
        const int ix = (p[1] - p[-1]) * 2 + (p[-step + 1] - p[-step - 1]) + (p[step + 1] - p[step - 1]);
        const int iy = (p[step] - p[-step]) * 2 + (p[step - 1] - p[-step - 1]) + (p[step + 1] - p[-step + 1]);
        a += ix * ix;
        b += iy * iy;
        c += ix * iy;
      }
    }
    k.response = ((float)a * float(b) - (float)c * float(c) - kHarrisK * ((float)a + float(b)) * ((float)a + float(b))) * scale4;
  }
}

OrbCorners DetectOrbCorners(const cv::Mat& gray, int nfeatures, const cv::Mat& mask, int fastThreshold) {
  OrbCorners out;
  // Features per level as ORB shares them out.
  std::vector<int> perLevel(kLevels);
  const float factor = float(1.0 / double(kScaleFactor));
  float desired = float(nfeatures) * (1 - factor) / (1 - float(std::pow(double(factor), double(kLevels))));
  int sum = 0;
  for (int l = 0; l < kLevels - 1; ++l) {
    perLevel[size_t(l)] = cvRound(desired);
    sum += perLevel[size_t(l)];
    desired *= factor;
  }
  perLevel[kLevels - 1] = std::max(nfeatures - sum, 0);

  cv::Mat prevMask;
  for (int l = 0; l < kLevels; ++l) {
    const float scale = float(std::pow(double(kScaleFactor), double(l)));
    out.scales.push_back(scale);
    const float inverse = 1.0f / scale;  // level sizes rounded as ORB rounds them (in float)
    const cv::Size sz(cvRound(float(gray.cols) * inverse), cvRound(float(gray.rows) * inverse));
    if (sz.width < 1 || sz.height < 1) break;
    cv::Mat level, levelMask;
    if (l == 0) {
      level = gray;
      levelMask = mask;
    } else {
      cv::resize(out.levels.back(), level, sz, 0, 0, cv::INTER_LINEAR_EXACT);
      if (!mask.empty()) {
        cv::resize(prevMask, levelMask, sz, 0, 0, cv::INTER_LINEAR_EXACT);
        cv::threshold(levelMask, levelMask, 254, 0, cv::THRESH_TOZERO);
      }
    }
    out.levels.push_back(level);
    prevMask = levelMask;

    // FAST needs three pixels around a pixel and its neighbours' scores: four pixels inside the edge.
    std::vector<cv::KeyPoint> kps;
    const int inset = kEdge - 4;
    const cv::Rect inner(inset, inset, level.cols - 2 * inset, level.rows - 2 * inset);
    if (inner.width > 6 && inner.height > 6) {
      cv::FAST(level(inner), kps, fastThreshold, true, cv::FastFeatureDetector::TYPE_9_16);
      for (cv::KeyPoint& k : kps) k.pt += cv::Point2f(float(inset), float(inset));
      if (!levelMask.empty()) cv::KeyPointsFilter::runByPixelsMask(kps, levelMask);
    }
    cv::KeyPointsFilter::runByImageBorder(kps, level.size(), kEdge);
    cv::KeyPointsFilter::retainBest(kps, 2 * perLevel[size_t(l)]);
    for (cv::KeyPoint& k : kps) {
      k.octave = l;
      k.size = float(kEdge) * scale;
    }
    HarrisScores(level, kps);
    cv::KeyPointsFilter::retainBest(kps, perLevel[size_t(l)]);
    out.keypoints.insert(out.keypoints.end(), kps.begin(), kps.end());
  }
  return out;
}

// ORB's orientation of a keypoint (level pixels): the direction of the intensity centroid of its round patch.
float Orientation(const cv::Mat& img, cv::Point2f pt, const std::vector<int>& umax) {
  int m01 = 0, m10 = 0;
  const uint8_t* centre = &img.at<uint8_t>(cvRound(pt.y), cvRound(pt.x));
  for (int u = -kHalfPatch; u <= kHalfPatch; ++u) m10 += u * centre[u];
  const int step = int(img.step1());
  for (int v = 1; v <= kHalfPatch; ++v) {
    int vSum = 0;
    const int d = umax[size_t(v)];
    for (int u = -d; u <= d; ++u) {
      const int plus = centre[u + v * step], minus = centre[u - v * step];
      vSum += plus - minus;
      m10 += u * (plus + minus);
    }
    m01 += v * vSum;
  }
  return cv::fastAtan2(float(m01), float(m10));
}

// Half-widths of the round patch per row, symmetric in both axes.
const std::vector<int>& PatchRows() {
  static const std::vector<int> umax = [] {
    std::vector<int> u(kHalfPatch + 2);
    const int vmax = cvFloor(kHalfPatch * std::sqrt(2.f) / 2 + 1), vmin = cvCeil(kHalfPatch * std::sqrt(2.f) / 2);
    for (int v = 0; v <= vmax; ++v) u[size_t(v)] = cvRound(std::sqrt(double(kHalfPatch) * kHalfPatch - v * v));
    for (int v = kHalfPatch, v0 = 0; v >= vmin; --v) {
      while (u[size_t(v0)] == u[size_t(v0) + 1]) ++v0;
      u[size_t(v)] = v0;
      ++v0;
    }
    return u;
  }();
  return umax;
}

}  // namespace

FeatureSet ExtractSpread(const cv::Mat& gray, int maxFeatures, const cv::Mat& mask, int* candidates,
                         int fastThreshold, double overDetect) {
  FeatureSet out;
  if (gray.empty()) return out;
  CV_Assert(gray.type() == CV_8UC1 && (mask.empty() || (mask.type() == CV_8UC1 && mask.size() == gray.size())));
  // Over-detect, then keep the strongest corners per cell. ORB's corners, but oriented and described only
  // once kept: a third of the detected ones are dropped, and FAST runs only where a corner can be kept.
  thread_local cv::Ptr<cv::ORB> orb;
  const int detected = std::max(maxFeatures, int(std::lround(maxFeatures * overDetect)));
  if (!orb) orb = cv::ORB::create(detected, kScaleFactor, kLevels, kEdge, 0, 2, cv::ORB::HARRIS_SCORE, kEdge, fastThreshold);
  OrbCorners corners = DetectOrbCorners(gray, detected, mask, fastThreshold);
  std::vector<cv::KeyPoint>& all = corners.keypoints;  // level pixels until chosen
  if (candidates) *candidates = int(all.size());
  if (all.empty()) return out;
  for (cv::KeyPoint& k : all) k.pt *= corners.scales[size_t(k.octave)];

  // Each pyramid level keeps ORB's own share of the features, so every scale stays represented; within a
  // level the strongest corners of each grid cell are taken first.
  constexpr int kGrid = 8;
  constexpr double kCellShare = 8.0;  // a cell may hold this many times its even share
  const double factor = 1.0 / 1.2;
  std::vector<int> quota(kLevels);
  double perLevel = maxFeatures * (1 - factor) / (1 - std::pow(factor, kLevels));
  for (int l = 0; l < kLevels; ++l, perLevel *= factor) quota[size_t(l)] = int(std::lround(perLevel));
  std::vector<std::vector<int>> byLevel(kLevels);
  for (size_t i = 0; i < all.size(); ++i) byLevel[size_t(std::clamp(all[i].octave, 0, kLevels - 1))].push_back(int(i));
  auto stronger = [&](int a, int b) { return all[size_t(a)].response > all[size_t(b)].response; };
  const double cellW = double(gray.cols) / kGrid, cellH = double(gray.rows) / kGrid;
  std::vector<int> chosen, rest;
  chosen.reserve(size_t(maxFeatures));
  for (int l = 0; l < kLevels; ++l) {
    auto& level = byLevel[size_t(l)];
    std::stable_sort(level.begin(), level.end(), stronger);
    const int cap = std::max(1, int(std::ceil(kCellShare * quota[size_t(l)] / (kGrid * kGrid))));
    std::vector<int> perCell(kGrid * kGrid, 0);
    int taken = 0;
    for (const int i : level) {
      const cv::KeyPoint& k = all[size_t(i)];
      const int cx = std::clamp(int(k.pt.x / cellW), 0, kGrid - 1);
      const int cy = std::clamp(int(k.pt.y / cellH), 0, kGrid - 1);
      int& n = perCell[size_t(cy * kGrid + cx)];
      if (n < cap && taken < quota[size_t(l)]) {
        ++n;
        ++taken;
        chosen.push_back(i);
      } else {
        rest.push_back(i);
      }
    }
  }
  // Levels or cells without texture leave room: fill it with the next strongest corners.
  std::stable_sort(rest.begin(), rest.end(), stronger);
  for (const int i : rest) {
    if (int(chosen.size()) >= maxFeatures) break;
    chosen.push_back(i);
  }
  for (const int i : chosen) {
    cv::KeyPoint& k = all[size_t(i)];
    const float s = corners.scales[size_t(k.octave)];
    k.angle = Orientation(corners.levels[size_t(k.octave)], k.pt * (1.f / s), PatchRows());
  }
  // Described level by level, each level as an image of its own: ORB then blurs and reads the very pixels
  // it would in its own pyramid, without building the pyramid again.
  out.keypoints.reserve(chosen.size());
  for (const int i : chosen) out.keypoints.push_back(all[size_t(i)]);
  out.descriptors.create(int(chosen.size()), 32, CV_8U);
  std::vector<std::vector<int>> rowsByLevel(corners.levels.size());
  for (size_t r = 0; r < chosen.size(); ++r) rowsByLevel[size_t(all[size_t(chosen[r])].octave)].push_back(int(r));
  std::vector<cv::KeyPoint> onLevel;
  cv::Mat described;
  for (size_t l = 0; l < rowsByLevel.size(); ++l) {
    if (rowsByLevel[l].empty()) continue;
    onLevel.clear();
    const float s = corners.scales[l];
    for (const int r : rowsByLevel[l]) {
      cv::KeyPoint k = out.keypoints[size_t(r)];
      k.pt = cv::Point2f(std::round(k.pt.x / s), std::round(k.pt.y / s));  // FAST's whole pixels on the level
      k.octave = 0;
      onLevel.push_back(k);
    }
    orb->compute(corners.levels[l], onLevel, described);
    // Corners lie inside ORB's edge on their own level, so none is dropped.
    CV_Assert(described.rows == int(rowsByLevel[l].size()) && described.cols == 32 && described.type() == CV_8U);
    for (size_t k = 0; k < rowsByLevel[l].size(); ++k) {
      std::memcpy(out.descriptors.ptr(rowsByLevel[l][k]), described.ptr(int(k)), 32);
    }
  }
  return out;
}

}  // namespace imagetarget::detail

namespace imagetarget::detail {

FeatureSet ExtractFrame(const cv::Mat& gray, int maxFeatures, const cv::Mat& mask, int fastThreshold) {
  FeatureSet out;
  thread_local cv::Ptr<cv::ORB> orb;
  if (!orb) orb = cv::ORB::create(maxFeatures, 1.2f, 8, 31, 0, 2, cv::ORB::HARRIS_SCORE, 31, fastThreshold);
  orb->setMaxFeatures(maxFeatures);
  orb->setFastThreshold(fastThreshold);
  orb->detectAndCompute(gray, mask, out.keypoints, out.descriptors);
  return out;
}

}  // namespace imagetarget::detail
