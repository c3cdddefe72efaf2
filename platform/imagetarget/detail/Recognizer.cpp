#include "imagetarget/detail/Recognizer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <numeric>
#include <unordered_map>

#include <opencv2/calib3d.hpp>
#include <opencv2/features2d.hpp>

#include "imagetarget/detail/Features.h"
#include "imagetarget/detail/Geometry.h"
#include "imagetarget/detail/HammingIndex.h"
#include "imagetarget/detail/RepeatCheck.h"
#include "imagetarget/detail/TemplateAligner.h"

namespace imagetarget::detail {

namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// CPU time of the calling thread in milliseconds (the wall clock where the platform has no such clock).
double ThreadCpuMs() {
#ifdef CLOCK_THREAD_CPUTIME_ID
  timespec t{};
  if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t) == 0) return double(t.tv_sec) * 1e3 + double(t.tv_nsec) * 1e-6;
#endif
  return std::chrono::duration<double, std::milli>(Clock::now().time_since_epoch()).count();
}

constexpr int kMaxVoteDistance = 64;
constexpr double kVoteRatio = 0.85;
constexpr double kMatchRatio = 0.8;
constexpr int kFallbackInliers = 5;
constexpr int kSmallDatabaseEntries = 25000;
constexpr int kRansacIterations = 1000;
constexpr size_t kFullMatches = 2;  // candidates per frame that may get a full match
constexpr double kMaxMisplacedShare = 0.15;  // of a repeating page's textured blocks

constexpr int kSteepEveryBesideTracked = 4;  // searches beside tracked pages per one with the steep views
constexpr double kSteepForeshortening = 0.7;  // a page found with the steep views is seen at least ~45 degrees off

// How much `h` shortens the page across its most foreshortened direction at the page's centre, against the
// other: about the cosine of the page's tilt (1 for a page seen square on).
double Foreshortening(const cv::Matx33d& h, cv::Size page) {
  const double x = 0.5 * page.width, y = 0.5 * page.height;
  const double w = h(2, 0) * x + h(2, 1) * y + h(2, 2);
  if (std::abs(w) < 1e-12) return 0;
  const double u = (h(0, 0) * x + h(0, 1) * y + h(0, 2)) / w, v = (h(1, 0) * x + h(1, 1) * y + h(1, 2)) / w;
  const cv::Matx22d j((h(0, 0) - u * h(2, 0)) / w, (h(0, 1) - u * h(2, 1)) / w, (h(1, 0) - v * h(2, 0)) / w,
                      (h(1, 1) - v * h(2, 1)) / w);
  cv::Vec2d sv;
  cv::SVD::compute(j, sv, cv::SVD::NO_UV);
  return sv[0] > 0 ? sv[1] / sv[0] : 0;
}

}  // namespace

Recognizer::Recognizer(RecognizerSettings settings) : settings_(settings) {}

std::vector<Detection> Recognizer::Recognize(const cv::Mat& gray, const cv::Mat& mask, const TargetDatabase& db,
                                             const std::vector<TargetId>& exclude, double budgetMs,
                                             int maxDetections) {
  const auto start = Clock::now();
  const double cpuStart = ThreadCpuMs();
  stats_ = {};
  std::vector<Detection> found;
  if (db.Count() == 0 || db.ShardCount() == 0 || maxDetections <= 0) return found;

  // Spread over the frame, so a small page in front of a busy background keeps its share of the features.
  FeatureSet features = ExtractSpread(gray, settings_.frameFeatures, mask, nullptr, 20, 1.4);
  stats_.features = int(features.keypoints.size());
  const double featuresDone = ThreadCpuMs();
  stats_.featuresMs = featuresDone - cpuStart;
  const FeatureGrid grid(features.keypoints, features.descriptors, gray.size());
  FrameFeatures frame{&features.keypoints, &features.descriptors, &grid};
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
  // The frontal index of every shard first, then, when all of them fitted in the budget, the tilted views'
  // indices: a large database finds pages held fairly flat in their first frame, and steep ones as soon as
  // time allows. Shards that did not fit are searched first on the next frame.
  // One vote per frame feature, for the target of its nearest neighbour in the given indices of shard `s`
  // (frontal, tilted or both at once) when that neighbour is distinctive.
  // The steep views are searched last, only when nothing was found without them: a page held fairly flat,
  // the common case, costs no more for them.
  enum class Part { Frontal, Tilted, Both, Steep };
  std::vector<const uint8_t*> queries;
  queries.reserve(voters.size());
  for (const int i : voters) queries.push_back(features.descriptors.ptr<uint8_t>(i));
  std::vector<IndexMatch> frontalBest, frontalSecond, tiltedBest, tiltedSecond;
  auto searchShard = [&](int s, Part part) {
    enum Kind { kFrontal, kTilted, kSteep };
    struct Hit {
      IndexMatch match;
      Kind kind = kFrontal;
      int owner = -1;
    };
    const bool frontal = part == Part::Frontal || part == Part::Both;
    const HammingIndex* views = part == Part::Frontal ? nullptr : part == Part::Steep ? &db.SteepShard(s) : &db.TiltedShard(s);
    const Kind viewKind = part == Part::Steep ? kSteep : kTilted;
    if (frontal) db.Shard(s).SearchMany(queries, frontalBest, frontalSecond);
    if (views) views->SearchMany(queries, tiltedBest, tiltedSecond);
    for (size_t v = 0; v < voters.size(); ++v) {
      const int i = voters[v];
      Hit best, second;
      auto add = [&](const HammingIndex& index, Kind kind, const IndexMatch& b, const IndexMatch& n) {
        for (const IndexMatch& m : {b, n}) {
          if (m.entry == UINT32_MAX) continue;
          const Hit h{m, kind, index.Owner(m.entry)};
          if (m.distance < best.match.distance) {
            second = best;
            best = h;
          } else if (m.distance < second.match.distance) {
            second = h;
          }
        }
      };
      if (frontal) add(db.Shard(s), kFrontal, frontalBest[v], frontalSecond[v]);
      if (views) add(*views, viewKind, tiltedBest[v], tiltedSecond[v]);
      if (best.owner < 0 || best.match.distance > kMaxVoteDistance) continue;
      const bool sameOwner = second.owner == best.owner;
      if (!sameOwner && second.owner >= 0 && best.match.distance > kVoteRatio * second.match.distance) continue;
      ++votes[best.owner];
      const TargetEntry* entry = db.Find(best.owner);
      if (!entry) continue;
      int row = int(best.match.entry - entry->firstIndexEntry);
      if (best.kind == kTilted) row = entry->frontalFeatures + int(best.match.entry - entry->firstTiltedEntry);
      if (best.kind == kSteep) {
        row = entry->frontalFeatures + entry->tiltedFeatures + int(best.match.entry - entry->firstSteepEntry);
      }
      indexMatches[best.owner].emplace_back(i, row);
    }
    ++stats_.shardsSearched;
  };
  // Searches shards from `cursor` on while they fit; true when every shard was searched.
  const int shards = db.ShardCount();
  auto searchAll = [&](int& cursor, Part part) {
    if (cursor >= shards) cursor = 0;
    for (int n = 0; n < shards; ++n) {
      const int s = (cursor + n) % shards;
      const auto shardStart = Clock::now();
      searchShard(s, part);
      if (n + 1 < shards && MsSince(start) + MsSince(shardStart) > budgetMs) {
        cursor = (s + 1) % shards;
        return false;
      }
    }
    cursor = 0;
    return true;
  };
  const auto frontalStart = Clock::now();
  struct CheckTime {  // the candidate checks last until the function returns
    RecognizerStats& stats;
    double from = ThreadCpuMs();
    ~CheckTime() { stats.checkMs = ThreadCpuMs() - from; }
  };
  bool searchedAll = true;
  if (shards == 1) {
    searchShard(0, Part::Both);  // a database of one shard is small enough to search whole in every frame
  } else {
    searchedAll = searchAll(shardCursor_, Part::Frontal) && MsSince(start) + MsSince(frontalStart) / shards <= budgetMs &&
                  searchAll(tiltedCursor_, Part::Tilted);
  }
  stats_.searchMs = ThreadCpuMs() - featuresDone;
  const CheckTime checkTime{stats_};

  // First the cheap check of every candidate (a few of them) with the index's own matches; then, while time
  // remains, the full match for the best-voted candidates that came close. A target whose generic features
  // draw many votes from the background must not use up the time of the page that is really there.
  auto check = [&]() {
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
    std::vector<const TargetEntry*> closeCalls;
    for (size_t c = 0; c < ranked.size() && int(found.size()) < maxDetections; ++c) {
      const TargetEntry* target = db.Find(ranked[c].second);
      if (!target) continue;
      ++stats_.candidatesVerified;
      Detection d;
      int inliers = 0;
      if (FitAndCheck(gray, *target, frame, indexMatches[target->id], d, &inliers)) {
        found.push_back(d);
      } else if (inliers >= kFallbackInliers) {
        closeCalls.push_back(target);
      }
    }
    for (size_t k = 0; k < closeCalls.size() && k < kFullMatches && int(found.size()) < maxDetections; ++k) {
      if (k > 0 && MsSince(start) > budgetMs) break;  // the first close call is always matched in full
      Detection d;
      if (FullMatch(gray, *closeCalls[k], frame, d)) found.push_back(d);
    }
  };
  check();
  // Nothing found: the steep views, while time remains. Their votes add to the others', so a steep page's
  // frontal and tilted matches count too. Beside tracked pages the rest of the frame nearly always holds no
  // further page, so there the steep views, the dearest part of a search, are added only every fourth time.
  const bool steepTurn = exclude.empty() || ++searchesBesideTracked_ % kSteepEveryBesideTracked == 0;
  if (found.empty() && searchedAll && steepTurn && MsSince(start) <= budgetMs) {
    if (shards == 1) {
      searchShard(0, Part::Steep);
    } else {
      searchAll(steepCursor_, Part::Steep);
    }
    frame.withSteep = true;
    check();
  }
  return found;
}

bool Recognizer::FullMatch(const cv::Mat& gray, const TargetEntry& target, const FrameFeatures& frame,
                           Detection& out) const {
  const cv::Mat& descriptors = *frame.descriptors;
  const int rows = frame.RowsOf(target);
  std::vector<std::pair<int, int>> matches;
  for (int i = 0; i < descriptors.rows; ++i) {
    const uint8_t* q = descriptors.ptr<uint8_t>(i);
    int best = 1 << 20, second = 1 << 20, bestIdx = -1, secondIdx = -1;
    for (int j = 0; j < rows; ++j) {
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
  return FitAndCheck(gray, target, frame, matches, out, nullptr);
}

std::vector<std::pair<int, int>> ConsistentMatches(const std::vector<std::pair<int, int>>& matches,
                                                   const std::vector<cv::KeyPoint>& frame,
                                                   const std::vector<cv::Vec2f>& target) {
  // The true matches of a page agree on the turn and the scale between page and frame; clutter does not.
  // Vote in (turn, log scale) bins and keep the matches in and next to the strongest one.
  constexpr int kAngleBins = 12;   // 30 degrees each
  constexpr int kScaleBins = 10;   // half an octave each, 1/32 .. 32
  if (matches.size() < 8 || target.empty()) return matches;
  std::vector<int> bin(matches.size());
  std::vector<int> count(kAngleBins * kScaleBins, 0);
  for (size_t m = 0; m < matches.size(); ++m) {
    const cv::KeyPoint& f = frame[size_t(matches[m].first)];
    const cv::Vec2f& t = target[size_t(matches[m].second)];
    double turn = std::fmod(double(f.angle) - t[0] + 720.0, 360.0);
    const int a = std::clamp(int(turn / (360.0 / kAngleBins)), 0, kAngleBins - 1);
    const double ls = std::log2(std::max(1e-3, double(f.size) / std::max(1e-3f, t[1])));
    const int sc = std::clamp(int(std::floor(ls * 2.0)) + kScaleBins / 2, 0, kScaleBins - 1);
    bin[m] = a * kScaleBins + sc;
    ++count[size_t(bin[m])];
  }
  auto near = [&](int b, int centre) {
    const int da = std::abs(b / kScaleBins - centre / kScaleBins), ds = std::abs(b % kScaleBins - centre % kScaleBins);
    return (da <= 1 || da == kAngleBins - 1) && ds <= 1;
  };
  int best = 0, bestScore = -1;
  for (int b = 0; b < kAngleBins * kScaleBins; ++b) {
    int score = 0;
    for (int o = 0; o < kAngleBins * kScaleBins; ++o) {
      if (count[size_t(o)] > 0 && near(o, b)) score += count[size_t(o)];
    }
    if (score > bestScore) {
      bestScore = score;
      best = b;
    }
  }
  std::vector<std::pair<int, int>> kept;
  for (size_t m = 0; m < matches.size(); ++m) {
    if (near(bin[m], best)) kept.push_back(matches[m]);
  }
  return kept.size() >= size_t(kFallbackInliers) ? kept : matches;
}

std::vector<std::pair<int, int>> SamePlaceMatches(const std::vector<std::pair<int, int>>& matches,
                                                  const std::vector<cv::KeyPoint>& frame,
                                                  const std::vector<cv::Point2f>& targetPoints,
                                                  const std::vector<cv::Vec2f>& targetShapes, cv::Size targetSize) {
  if (matches.size() < size_t(kFallbackInliers)) return matches;
  // Each match says, by its own turn and scale, where the target's centre lies in the frame.
  const cv::Point2f centre(0.5f * float(targetSize.width), 0.5f * float(targetSize.height));
  std::vector<cv::Point2d> said(matches.size());
  std::vector<double> scales(matches.size());
  for (size_t m = 0; m < matches.size(); ++m) {
    const cv::KeyPoint& f = frame[size_t(matches[m].first)];
    const cv::Vec2f& shape = targetShapes[size_t(matches[m].second)];
    const double s = double(f.size) / std::max(1e-3, double(shape[1]));
    const double turn = (double(f.angle) - double(shape[0])) * CV_PI / 180.0;
    const cv::Point2f v = centre - targetPoints[size_t(matches[m].second)];
    said[m] = cv::Point2d(f.pt.x + s * (std::cos(turn) * v.x - std::sin(turn) * v.y),
                          f.pt.y + s * (std::sin(turn) * v.x + std::cos(turn) * v.y));
    scales[m] = s;
  }
  std::vector<double> sorted = scales;
  std::nth_element(sorted.begin(), sorted.begin() + ptrdiff_t(sorted.size() / 2), sorted.end());
  // True matches of a page held fairly flat agree within a few per cent of its size (their turns and scales
  // are measured to a few degrees and per cent); the match whose say has the most others near it wins.
  const double radius = std::max(12.0, 0.12 * sorted[sorted.size() / 2] * std::max(targetSize.width, targetSize.height));
  size_t best = 0;
  int bestCount = -1;
  for (size_t m = 0; m < matches.size(); ++m) {
    int n = 0;
    for (size_t o = 0; o < matches.size(); ++o) n += cv::norm(said[m] - said[o]) <= radius ? 1 : 0;
    if (n > bestCount) {
      bestCount = n;
      best = m;
    }
  }
  std::vector<std::pair<int, int>> kept;
  for (size_t m = 0; m < matches.size(); ++m) {
    if (cv::norm(said[m] - said[best]) <= radius) kept.push_back(matches[m]);
  }
  return kept;
}

bool AcceptFit(int inliers, int minInliers, const Corners& quad, double minArea) {
  return inliers >= minInliers && PlausibleQuad(quad, minArea);
}

FeatureGrid::FeatureGrid(const std::vector<cv::KeyPoint>& keypoints, const cv::Mat& frameDescriptors, cv::Size frame,
                         int cellSize)
    : cell(cellSize), cols(frame.width / cellSize + 1), rows(frame.height / cellSize + 1), start(size_t(cols * rows + 1), 0) {
  CV_Assert(frameDescriptors.rows == int(keypoints.size()) && (keypoints.empty() || frameDescriptors.cols == 32));
  std::vector<int> cellOf(keypoints.size());
  for (size_t i = 0; i < keypoints.size(); ++i) {
    const int cx = std::clamp(int(keypoints[i].pt.x) / cell, 0, cols - 1);
    const int cy = std::clamp(int(keypoints[i].pt.y) / cell, 0, rows - 1);
    cellOf[i] = cy * cols + cx;
    ++start[size_t(cellOf[i]) + 1];
  }
  for (size_t c = 1; c < start.size(); ++c) start[c] += start[c - 1];
  std::vector<int> next(start.begin(), start.end() - 1);
  index.resize(keypoints.size());
  points.resize(keypoints.size());
  descriptors.resize(keypoints.size() * 32);
  for (size_t i = 0; i < keypoints.size(); ++i) {
    const size_t e = size_t(next[size_t(cellOf[i])]++);
    index[e] = int(i);
    points[e] = keypoints[i].pt;
    std::memcpy(&descriptors[e * 32], frameDescriptors.ptr<uint8_t>(int(i)), 32);
  }
}

std::vector<std::pair<int, int>> Recognizer::GuidedMatches(const TargetEntry& target, const cv::Matx33d& h,
                                                           const FrameFeatures& frame, double radius) const {
  // Every target feature looks for its descriptor among the frame features near where `h` puts it: with
  // the place known, no ratio test against the whole frame is needed, so a half-hidden page keeps its matches.
  constexpr int kMaxDistance = 72;
  const FeatureGrid& grid = *frame.grid;
  std::vector<int> bestTarget(frame.keypoints->size(), -1), bestDistance(frame.keypoints->size(), 1 << 20);
  const size_t rows = size_t(frame.RowsOf(target));
  for (size_t j = 0; j < rows; ++j) {
    const cv::Point2d p = Apply(h, cv::Point2d(target.keypoints[j]));
    if (!(p.x >= -radius && p.y >= -radius && p.x < grid.cols * grid.cell && p.y < grid.rows * grid.cell)) continue;
    const int x0 = std::max(0, int((p.x - radius) / grid.cell)), x1 = std::min(grid.cols - 1, int((p.x + radius) / grid.cell));
    const int y0 = std::max(0, int((p.y - radius) / grid.cell)), y1 = std::min(grid.rows - 1, int((p.y + radius) / grid.cell));
    const uint8_t* d = target.descriptors.ptr<uint8_t>(int(j));
    int best = 1 << 20, second = 1 << 20, bestIdx = -1;
    for (int cy = y0; cy <= y1; ++cy) {
      for (int cx = x0; cx <= x1; ++cx) {
        const size_t c = size_t(cy * grid.cols + cx);
        for (int e = grid.start[c]; e < grid.start[c + 1]; ++e) {
          const cv::Point2f& q = grid.points[size_t(e)];
          if ((q.x - p.x) * (q.x - p.x) + (q.y - p.y) * (q.y - p.y) > radius * radius) continue;
          const int dist = HammingIndex::Distance(d, &grid.descriptors[size_t(e) * 32]);
          if (dist < best) {
            second = best;
            best = dist;
            bestIdx = grid.index[size_t(e)];
          } else if (dist < second) {
            second = dist;
          }
        }
      }
    }
    if (bestIdx < 0 || best > kMaxDistance || best > 0.9 * second) continue;
    if (best < bestDistance[size_t(bestIdx)]) {
      bestDistance[size_t(bestIdx)] = best;
      bestTarget[size_t(bestIdx)] = int(j);
    }
  }
  std::vector<std::pair<int, int>> matches;
  for (size_t i = 0; i < bestTarget.size(); ++i) {
    if (bestTarget[i] >= 0) matches.emplace_back(int(i), bestTarget[i]);
  }
  return matches;
}

bool Recognizer::FitAndCheck(const cv::Mat& gray, const TargetEntry& target, const FrameFeatures& frame,
                             const std::vector<std::pair<int, int>>& matches, Detection& out,
                             int* inliersOut) const {
  if (int(matches.size()) < kFallbackInliers) return false;
  const auto consistent = ConsistentMatches(matches, *frame.keypoints, target.shapes);
  if (FitConsistent(gray, target, frame, consistent, false, out, inliersOut)) return true;
  // Failing that, the matches that also agree on where the page lies: when a hand leaves only part of the
  // page free, its few true matches are outnumbered by look-alikes that RANSAC fits instead.
  const auto placed = SamePlaceMatches(consistent, *frame.keypoints, target.keypoints, target.shapes, target.imageSize);
  if (placed.size() < size_t(kFallbackInliers) || placed.size() == consistent.size()) return false;
  int placedInliers = 0;
  const bool hit = FitConsistent(gray, target, frame, placed, true, out, &placedInliers);
  if (inliersOut) *inliersOut = std::max(*inliersOut, placedInliers);
  return hit;
}

bool Recognizer::FitConsistent(const cv::Mat& gray, const TargetEntry& target, const FrameFeatures& frame,
                               const std::vector<std::pair<int, int>>& consistent, bool affineSeed, Detection& out,
                               int* inliersOut) const {
  if (inliersOut) *inliersOut = 0;
  if (int(consistent.size()) < kFallbackInliers) return false;
  auto fit = [&](const std::vector<std::pair<int, int>>& m, double threshold, int minInliers, int* count) -> cv::Mat {
    std::vector<cv::Point2f> src, dst;
    src.reserve(m.size());
    dst.reserve(m.size());
    for (const auto& [q, t] : m) {
      src.push_back(target.keypoints[size_t(t)]);
      dst.push_back((*frame.keypoints)[size_t(q)].pt);
    }
    std::vector<uchar> inl;
    // A hit needs at least minInliers inliers, so the inlier share is at least minInliers / n; more samples
    // than that share calls for would only serve rejected fits. This keeps failing fits on clutter cheap.
    const double share = std::min(1.0, double(minInliers) / double(src.size()));
    const double needed = share >= 1.0 ? 30.0 : std::log(1.0 - 0.995) / std::log(1.0 - std::pow(share, 4.0));
    const int iterations = std::clamp(int(std::ceil(needed)), 30, kRansacIterations);
    cv::Mat h = cv::findHomography(src, dst, cv::RANSAC, threshold, inl, iterations, 0.995);
    *count = h.empty() ? 0 : cv::countNonZero(inl);
    return h;
  };
  int inliers = 0;
  cv::Mat h = fit(consistent, 5.0, std::min(int(consistent.size()), settings_.minInliers), &inliers);
  if (inliersOut) *inliersOut = inliers;
  if (h.empty() || inliers < kFallbackInliers) return false;
  const double minArea = settings_.minAreaFraction * gray.cols * gray.rows;
  cv::Matx33d hm(h);
  // A first fit that makes a plausible page is widened by matches guided by it, then fitted again. When the
  // homography's few inliers lie close together (a hand over the rest of the page) it may throw the far
  // corners anywhere; an affine fit of the same matches is steadier and guides with a wider radius.
  cv::Matx33d seed = hm;
  double radius = 10.0;
  // Matches chosen for agreeing on the page's place are bunched by construction: they seed affinely.
  bool seeded = !affineSeed && PlausibleQuad(TransformCorners(hm, target.ImageCorners()), 0.25 * minArea, 10.0, 0.05);
  if (!seeded) {
    std::vector<cv::Point2f> src, dst;
    for (const auto& [q, t] : consistent) {
      src.push_back(target.keypoints[size_t(t)]);
      dst.push_back((*frame.keypoints)[size_t(q)].pt);
    }
    std::vector<uchar> inl;
    // Matches that agree on the page's place lie on part of it only: a turn, scale and shift is all they
    // can pin down reliably.
    const cv::Mat a = affineSeed ? cv::estimateAffinePartial2D(src, dst, inl, cv::RANSAC, 6.0, 500, 0.99)
                                 : cv::estimateAffine2D(src, dst, inl, cv::RANSAC, 6.0, 500, 0.99);
    if (!a.empty() && cv::countNonZero(inl) >= kFallbackInliers + (affineSeed ? 0 : 1)) {
      seed = cv::Matx33d(a.at<double>(0, 0), a.at<double>(0, 1), a.at<double>(0, 2), a.at<double>(1, 0), a.at<double>(1, 1),
                         a.at<double>(1, 2), 0, 0, 1);
      radius = 18.0;
      seeded = PlausibleQuad(TransformCorners(seed, target.ImageCorners()), 0.25 * minArea, 10.0, 0.05);
    }
  }
  if (seeded) {
    const auto guided = GuidedMatches(target, seed, frame, radius);
    int guidedInliers = 0;
    if (int(guided.size()) >= settings_.minInliers) {
      cv::Mat g = fit(guided, 4.0, settings_.minInliers, &guidedInliers);
      if (!g.empty() && guidedInliers > inliers) {
        hm = cv::Matx33d(g);
        inliers = guidedInliers;
        if (inliersOut) *inliersOut = inliers;
      }
    }
  }
  if (!AcceptFit(inliers, settings_.minInliers, TransformCorners(hm, target.ImageCorners()), minArea)) return false;
  // A first estimate from few matches may be some pixels off: a wider, deeper flow catches it. The second
  // round starts from the first one's result, as tracking starts from its prediction, and flows as lightly
  // (not for a page seen in part only: its few points need the wide windows).
  AlignSettings align{12, 0.3, 2};
  if (affineSeed) {
    align.flowLevels = 3;
    align.window = 21;
    align.skipFlat = true;
  } else {
    align.laterWindow = 11;
    align.laterFlowLevels = 1;
  }
  AlignResult refined = TemplateAligner::Align(gray, target, hm, align);
  if (!refined.ok) return false;
  if (!PlausibleQuad(TransformCorners(refined.homography, target.ImageCorners()), minArea)) return false;
  // A page found from matches on part of it only must still be a rectangle a camera can see: the part hidden
  // from the fit must not have swung off. (Not for the other matches: a photographed target is no rectangle.)
  // So must one found only with the steep views' help: in clutter their many look-alike matches can fit a
  // small skewed quadrilateral that no rectangle seen by a camera makes.
  if ((affineSeed || frame.withSteep) && !PlausiblePagePose(refined.homography, gray.size())) return false;
  // And it must be seen steeply: a page held fairly flat would have been found without them, and one missed
  // then (a hand over it) is better left to the next frame than fitted to their look-alike matches.
  if (frame.withSteep && Foreshortening(refined.homography, target.imageSize) > kSteepForeshortening) return false;
  // A page with a repeating pattern may have been matched a period off: the pose shifted by a period that
  // fits the frame better is aligned instead (and must then fit best itself), and a pose under which part of
  // the page fits clearly better a little off (stretched by a period there) is refused.
  if (!target.repeats.empty()) {
    RepeatCheck::Verdict verdict = RepeatCheck::Check(gray, target, refined.homography);
    if (verdict.shift != cv::Point2f(0, 0)) {
      refined = TemplateAligner::Align(gray, target, RepeatCheck::Shifted(refined.homography, verdict.shift), align);
      if (!refined.ok || !PlausibleQuad(TransformCorners(refined.homography, target.ImageCorners()), minArea)) return false;
      verdict = RepeatCheck::Check(gray, target, refined.homography);
      if (verdict.shift != cv::Point2f(0, 0)) return false;
    }
    if (verdict.MisplacedShare() > kMaxMisplacedShare) return false;
  }
  out.id = target.id;
  out.homography = refined.homography;
  out.inliers = inliers;
  return true;
}

}  // namespace imagetarget::detail
