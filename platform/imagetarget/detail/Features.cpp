#include "imagetarget/detail/Features.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace imagetarget::detail {

FeatureSet ExtractSpread(const cv::Mat& gray, int maxFeatures, const cv::Mat& mask, int* candidates,
                         int fastThreshold, double overDetect) {
  FeatureSet out;
  // Over-detect, then keep the strongest corners per cell.
  thread_local cv::Ptr<cv::ORB> orb;
  const int detected = std::max(maxFeatures, int(std::lround(maxFeatures * overDetect)));
  if (!orb) orb = cv::ORB::create(detected, 1.2f, 8, 31, 0, 2, cv::ORB::HARRIS_SCORE, 31, fastThreshold);
  orb->setMaxFeatures(detected);
  orb->setFastThreshold(fastThreshold);
  // One pass over the pyramid for corners and descriptors; the selection below only picks rows.
  std::vector<cv::KeyPoint> all;
  cv::Mat allDescriptors;
  orb->detectAndCompute(gray, mask, all, allDescriptors);
  if (candidates) *candidates = int(all.size());
  if (all.empty()) return out;

  // Each pyramid level keeps ORB's own share of the features, so every scale stays represented; within a
  // level the strongest corners of each grid cell are taken first.
  constexpr int kGrid = 8;
  constexpr int kLevels = 8;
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
  out.keypoints.reserve(chosen.size());
  out.descriptors.create(int(chosen.size()), allDescriptors.cols, allDescriptors.type());
  const size_t rowBytes = size_t(allDescriptors.cols) * allDescriptors.elemSize();
  for (size_t r = 0; r < chosen.size(); ++r) {
    out.keypoints.push_back(all[size_t(chosen[r])]);
    std::memcpy(out.descriptors.ptr(int(r)), allDescriptors.ptr(chosen[r]), rowBytes);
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
