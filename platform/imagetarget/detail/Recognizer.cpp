#include "imagetarget/detail/Recognizer.h"

#include <algorithm>
#include <unordered_map>

#include <opencv2/calib3d.hpp>
#include <opencv2/features2d.hpp>

#include "imagetarget/detail/Features.h"
#include "imagetarget/detail/Geometry.h"
#include "imagetarget/detail/HammingIndex.h"
#include "imagetarget/detail/TemplateAligner.h"

namespace imagetarget::detail {

namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

constexpr int kMaxVoteDistance = 64;
constexpr double kVoteRatio = 0.85;
constexpr double kMatchRatio = 0.8;

}  // namespace

Recognizer::Recognizer(RecognizerSettings settings) : settings_(settings) {}

std::vector<Detection> Recognizer::Recognize(const cv::Mat& gray, const cv::Mat& mask, const TargetDatabase& db,
                                             const std::vector<TargetId>& exclude, double budgetMs,
                                             int maxDetections) {
  const auto start = Clock::now();
  stats_ = {};
  std::vector<Detection> found;
  if (db.Count() == 0 || db.ShardCount() == 0 || maxDetections <= 0) return found;

  FeatureSet features = ExtractFrame(gray, settings_.frameFeatures, mask);
  stats_.features = int(features.keypoints.size());
  if (int(features.keypoints.size()) < settings_.minInliers) return found;

  // Vote: every frame feature with a distinctive nearest neighbour votes for that neighbour's target.
  std::unordered_map<TargetId, int> votes;
  const int shards = db.ShardCount();
  if (shardCursor_ >= shards) shardCursor_ = 0;
  for (int n = 0; n < shards; ++n) {
    const int s = (shardCursor_ + n) % shards;
    const HammingIndex& index = db.Shard(s);
    for (int i = 0; i < features.descriptors.rows; ++i) {
      IndexMatch best, second;
      index.Search(features.descriptors.ptr<uint8_t>(i), best, second);
      if (best.entry == UINT32_MAX || best.distance > kMaxVoteDistance) continue;
      const int owner = index.Owner(best.entry);
      const bool sameOwner = second.entry != UINT32_MAX && index.Owner(second.entry) == owner;
      if (!sameOwner && second.entry != UINT32_MAX && best.distance > kVoteRatio * second.distance) continue;
      ++votes[owner];
    }
    ++stats_.shardsSearched;
    if (n + 1 < shards && MsSince(start) > 0.5 * budgetMs) {
      shardCursor_ = (s + 1) % shards;  // the rest of the database on the next frame
      break;
    }
    if (n + 1 == shards) shardCursor_ = 0;
  }

  std::vector<std::pair<int, TargetId>> ranked;
  for (const auto& [id, v] : votes) {
    if (v >= settings_.minVotes && std::find(exclude.begin(), exclude.end(), id) == exclude.end()) {
      ranked.emplace_back(v, id);
    }
  }
  std::sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) {
    return a.first != b.first ? a.first > b.first : a.second < b.second;
  });
  if (int(ranked.size()) > settings_.maxCandidates) ranked.resize(size_t(settings_.maxCandidates));

  for (size_t c = 0; c < ranked.size(); ++c) {
    if (c > 0 && MsSince(start) > budgetMs) break;
    const TargetEntry* target = db.Find(ranked[c].second);
    if (!target) continue;
    ++stats_.candidatesVerified;
    Detection d;
    if (Verify(gray, *target, features.keypoints, features.descriptors, d)) {
      found.push_back(d);
      if (int(found.size()) >= maxDetections) break;
    }
  }
  return found;
}

bool Recognizer::Verify(const cv::Mat& gray, const TargetEntry& target, const std::vector<cv::KeyPoint>& keypoints,
                        const cv::Mat& descriptors, Detection& out) const {
  thread_local cv::BFMatcher matcher(cv::NORM_HAMMING);
  std::vector<std::vector<cv::DMatch>> knn;
  matcher.knnMatch(descriptors, target.descriptors, knn, 2);
  std::vector<cv::Point2f> src, dst;
  for (const auto& m : knn) {
    if (m.empty() || m[0].distance > kMaxVoteDistance) continue;
    if (m.size() > 1) {
      // Near-identical descriptors at one spot (the same corner at two scales) are not ambiguous.
      const bool sameSpot = cv::norm(target.keypoints[size_t(m[0].trainIdx)] - target.keypoints[size_t(m[1].trainIdx)]) < 4.0;
      if (!sameSpot && m[0].distance > kMatchRatio * m[1].distance) continue;
    }
    src.push_back(target.keypoints[size_t(m[0].trainIdx)]);
    dst.push_back(keypoints[size_t(m[0].queryIdx)].pt);
  }
  if (int(src.size()) < settings_.minInliers) return false;
  std::vector<uchar> inl;
  cv::Mat h = cv::findHomography(src, dst, cv::RANSAC, 5.0, inl, 2000, 0.995);
  if (h.empty()) return false;
  const int inliers = cv::countNonZero(inl);
  if (inliers < settings_.minInliers) return false;
  cv::Matx33d hm(h);
  const double minArea = settings_.minAreaFraction * gray.cols * gray.rows;
  if (!PlausibleQuad(TransformCorners(hm, target.ImageCorners()), minArea)) return false;
  AlignResult refined = TemplateAligner::Align(gray, target, hm, AlignSettings{12, 0.3, 3});
  if (!refined.ok) return false;
  if (!PlausibleQuad(TransformCorners(refined.homography, target.ImageCorners()), minArea)) return false;
  out.id = target.id;
  out.homography = refined.homography;
  out.inliers = inliers;
  return true;
}

}  // namespace imagetarget::detail
