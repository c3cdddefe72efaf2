#include "imagetarget/detail/Recognizer.h"

#include <algorithm>
#include <cmath>
#include <numeric>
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
constexpr int kFallbackInliers = 5;
constexpr int kSmallDatabaseEntries = 25000;
constexpr int kRansacIterations = 1000;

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

  // Vote: frame features with a distinctive nearest neighbour vote for that neighbour's target. All features
  // take part in the full match of the verification.
  // A regular subset keeps every image region and scale represented (ORB lists features level by level).
  std::vector<int> voters;
  const int total = features.descriptors.rows;
  // A small database is cheap to query with every feature; a large one only with a share of them.
  const bool small = db.Count() * TargetDatabase::kFeaturesPerTarget <= size_t(kSmallDatabaseEntries);
  const int wanted = small ? total : std::min(total, settings_.voteFeatures);
  voters.reserve(size_t(wanted));
  for (int k = 0; k < wanted; ++k) voters.push_back(int(int64_t(k) * total / wanted));
  std::unordered_map<TargetId, int> votes;
  std::unordered_map<TargetId, std::vector<std::pair<int, int>>> indexMatches;  // (frame feature, target keypoint)
  const int shards = db.ShardCount();
  if (shardCursor_ >= shards) shardCursor_ = 0;
  for (int n = 0; n < shards; ++n) {
    const int s = (shardCursor_ + n) % shards;
    const auto shardStart = Clock::now();
    const HammingIndex& index = db.Shard(s);
    for (const int i : voters) {
      IndexMatch best, second;
      index.Search(features.descriptors.ptr<uint8_t>(i), best, second);
      if (best.entry == UINT32_MAX || best.distance > kMaxVoteDistance) continue;
      const int owner = index.Owner(best.entry);
      const bool sameOwner = second.entry != UINT32_MAX && index.Owner(second.entry) == owner;
      if (!sameOwner && second.entry != UINT32_MAX && best.distance > kVoteRatio * second.distance) continue;
      ++votes[owner];
      const TargetEntry* entry = db.Find(owner);
      if (entry) indexMatches[owner].emplace_back(i, int(best.entry - entry->firstIndexEntry));
    }
    ++stats_.shardsSearched;
    // Stop before a shard that would not fit in the budget.
    if (n + 1 < shards && MsSince(start) + MsSince(shardStart) > budgetMs) {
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
    // Only the best-voted target gets the full match when its index matches fall short.
    if (Verify(gray, *target, features.keypoints, features.descriptors, indexMatches[target->id], c == 0, d)) {
      found.push_back(d);
      if (int(found.size()) >= maxDetections) break;
    }
  }
  return found;
}

bool Recognizer::Verify(const cv::Mat& gray, const TargetEntry& target, const std::vector<cv::KeyPoint>& keypoints,
                        const cv::Mat& descriptors, const std::vector<std::pair<int, int>>& indexMatches,
                        bool fullMatch, Detection& out) const {
  // The index's matches are usually plenty; a full match against the target is the fallback for hard views.
  int indexInliers = 0;
  if (FitAndCheck(gray, target, keypoints, indexMatches, out, &indexInliers)) return true;
  if (!fullMatch || indexInliers < kFallbackInliers) return false;  // nothing of this target here: spare the full match
  std::vector<std::pair<int, int>> matches;
  for (int i = 0; i < descriptors.rows; ++i) {
    const uint8_t* q = descriptors.ptr<uint8_t>(i);
    int best = 1 << 20, second = 1 << 20, bestIdx = -1, secondIdx = -1;
    for (int j = 0; j < target.descriptors.rows; ++j) {
      const int d = HammingIndex::Distance(q, target.descriptors.ptr<uint8_t>(j));
      if (d < best) {
        second = best;
        secondIdx = bestIdx;
        best = d;
        bestIdx = j;
      } else if (d < second) {
        second = d;
        secondIdx = j;
      }
    }
    if (bestIdx < 0 || best > kMaxVoteDistance) continue;
    if (secondIdx >= 0) {
      // Near-identical descriptors at one spot (the same corner at two scales) are not ambiguous.
      const bool sameSpot = cv::norm(target.keypoints[size_t(bestIdx)] - target.keypoints[size_t(secondIdx)]) < 4.0;
      if (!sameSpot && best > kMatchRatio * second) continue;
    }
    matches.emplace_back(i, bestIdx);
  }
  return FitAndCheck(gray, target, keypoints, matches, out, nullptr);
}

bool Recognizer::FitAndCheck(const cv::Mat& gray, const TargetEntry& target, const std::vector<cv::KeyPoint>& keypoints,
                             const std::vector<std::pair<int, int>>& matches, Detection& out,
                             int* inliersOut) const {
  if (int(matches.size()) < settings_.minInliers) return false;
  std::vector<cv::Point2f> src, dst;
  src.reserve(matches.size());
  dst.reserve(matches.size());
  for (const auto& [q, t] : matches) {
    src.push_back(target.keypoints[size_t(t)]);
    dst.push_back(keypoints[size_t(q)].pt);
  }
  std::vector<uchar> inl;
  // A hit needs at least minInliers inliers, so the inlier share is at least minInliers / n; more samples than
  // that share calls for would only serve rejected fits. This keeps failing fits on clutter cheap.
  const double share = double(settings_.minInliers) / double(src.size());
  const double needed = std::log(1.0 - 0.995) / std::log(1.0 - std::pow(share, 4.0));
  const int iterations = std::clamp(int(std::ceil(needed)), 30, kRansacIterations);
  cv::Mat h = cv::findHomography(src, dst, cv::RANSAC, 5.0, inl, iterations, 0.995);
  if (h.empty()) return false;
  const int inliers = cv::countNonZero(inl);
  if (inliersOut) *inliersOut = inliers;
  if (inliers < settings_.minInliers) return false;
  cv::Matx33d hm(h);
  const double minArea = settings_.minAreaFraction * gray.cols * gray.rows;
  if (!PlausibleQuad(TransformCorners(hm, target.ImageCorners()), minArea)) return false;
  AlignResult refined = TemplateAligner::Align(gray, target, hm, AlignSettings{12, 0.3, 2});
  if (!refined.ok) return false;
  if (!PlausibleQuad(TransformCorners(refined.homography, target.ImageCorners()), minArea)) return false;
  out.id = target.id;
  out.homography = refined.homography;
  out.inliers = inliers;
  return true;
}

}  // namespace imagetarget::detail
