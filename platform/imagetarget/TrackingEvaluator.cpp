/*
 * Compares tracking results with known page positions frame by frame and keeps running totals from
 * which the summary is worked out. Frames must be added in order, since each page's state carries
 * over to tell rest from movement and to count the frames until it is found or lost. Within a
 * frame the reported targets are measured first, and the pass over the true pages then builds on
 * those measurements.
 */
#include "imagetarget/TrackingEvaluator.h"

#include <algorithm>
#include <cmath>

#include "imagetarget/detail/Geometry.h"

namespace imagetarget {

namespace {

// Interpolates between the two nearest ranks, sorting its own copy so the caller's order stays.
// For {1, 2, 3, 10} and p = 0.5 the position is 1.5, giving 2.5; the bound on j covers the last
// element.
double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const double pos = p * double(v.size() - 1);
  const size_t i = size_t(std::floor(pos));
  const size_t j = std::min(v.size() - 1, i + 1);
  return v[i] + (v[j] - v[i]) * (pos - double(i));
}

const PageTruth* FindTruth(const CameraFrame& frame, const std::string& name) {
  for (const auto& t : frame.truth) {
    if (t.name == name) return &t;
  }
  return nullptr;
}

}  // namespace

TrackingEvaluator::TrackingEvaluator(double falsePositiveDistance) : fpDistance_(falsePositiveDistance) {}

std::map<std::string, double> TrackingEvaluator::Add(const CameraFrame& frame, const FrameResult& result) {
  std::map<std::string, double> perPage;
  ++frames_;
  ms_.push_back(result.totalMs);
  bool falsePositive = false;
  for (const auto& target : result.targets) {
    if (target.missing) continue;
    const PageTruth* truth = FindTruth(frame, target.name);
    if (!truth || !truth->drawn) {
      falsePositive = true;
      continue;
    }
    double sum = 0, worst = 0;
    for (size_t i = 0; i < 4; ++i) {
      const double e = cv::norm(target.corners[i] - truth->corners[i]);
      sum += e;
      worst = std::max(worst, e);
    }
    // The worst corner decides, not the mean: errors of 3, 4, 5 and 30 average 10.5 but fail a
    // limit of 25.
    if (worst > fpDistance_) {
      falsePositive = true;
      continue;
    }
    // A page drawn but not visible stays out of the error statistics yet still gets its mean in
    // perPage. Errors kept here are within fpDistance_, so the summary's maximum is too.
    if (truth->visible) {
      for (size_t i = 0; i < 4; ++i) {
        errors_.push_back(cv::norm(target.corners[i] - truth->corners[i]));
        signedSum_ += target.corners[i] - truth->corners[i];
      }
    }
    perPage[target.name] = sum / 4;
  }
  if (falsePositive) ++fpFrames_;
  for (const auto& e : result.events) {
    if (e.kind != TargetEventKind::Found) continue;
    const PageTruth* truth = FindTruth(frame, e.name);
    // The event holds only if this frame's targets include its id with the worst corner within
    // fpDistance_; an event without such a target counts as false.
    bool good = false;
    if (truth && truth->drawn) {
      for (const auto& target : result.targets) {
        if (target.id == e.id) {
          double worst = 0;
          for (size_t i = 0; i < 4; ++i) worst = std::max(worst, cv::norm(target.corners[i] - truth->corners[i]));
          good = worst <= fpDistance_;
        }
      }
    }
    if (!good) ++falseFound_;
  }

  for (const auto& truth : frame.truth) {
    PageState& state = pages_[truth.name];
    // Jitter: the shown corners of a page that has not moved since the last frame.
    const bool still = detail::MaxCornerDistance(truth.corners, state.lastTruth) < 1e-6;
    // Stored only after the comparison. The frame in which a page comes to rest still differs from
    // the one before, so a page at rest from frame 10 starts its run at 11 and can reach five
    // entries at 15.
    state.lastTruth = truth.corners;
    if (!still) CloseStillRun(state);
    if (still && perPage.count(truth.name) > 0) {
      for (const auto& t : result.targets) {
        if (t.name == truth.name) state.still.push_back(t.corners);
      }
    } else {
      CloseStillRun(state);
    }
    // Unlike measured, this includes targets marked missing or far off, so a page counts as lost
    // only once the result stops listing it.
    const bool reported = std::any_of(result.targets.begin(), result.targets.end(),
                                      [&](const TrackedTarget& t) { return t.name == truth.name; });
    const bool measured = perPage.count(truth.name) > 0;
    if (truth.visible) {
      ++visible_;
      if (measured) ++found_;
      // frames_ was already raised, so frames_ - 1 is this frame's index from 0. Entering in frame
      // 3 and first measured in frame 5 adds 2; measured at once adds 0. Coming back clears
      // leftAt, so an exit still waiting for its loss adds no entry.
      if (!state.wasVisible) {
        state.enteredAt = frames_ - 1;
        state.leftAt = -1;
      }
      if (state.enteredAt >= 0 && measured) {
        toFound_.push_back(frames_ - 1 - state.enteredAt);
        state.enteredAt = -1;
      }
    } else {
      if (state.wasVisible) {
        // enteredAt is still set only when the page was never measured during this stay.
        if (state.enteredAt >= 0) toFound_.push_back(-1);
        state.enteredAt = -1;
        state.leftAt = frames_ - 1;
      }
      if (state.leftAt >= 0 && !reported) {
        toLost_.push_back(frames_ - 1 - state.leftAt);
        state.leftAt = -1;
      }
    }
    state.wasVisible = truth.visible;
  }
  return perPage;
}

// Each corner is compared with its own mean within the run, so a constant offset from the truth
// adds no jitter. A run of 5 frames adds 4 * 5 = 20 to stillCorners_. Clearing makes a second call
// on the same state do nothing.
void TrackingEvaluator::CloseStillRun(PageState& state) {
  // A run needs a few frames to say anything about the spread.
  if (state.still.size() >= 5) {
    for (size_t c = 0; c < 4; ++c) {
      cv::Point2d mean(0, 0);
      for (const auto& q : state.still) mean += q[c];
      mean *= 1.0 / double(state.still.size());
      for (const auto& q : state.still) stillSquares_ += std::pow(cv::norm(q[c] - mean), 2);
      stillCorners_ += int(state.still.size());
    }
  }
  state.still.clear();
}

EvaluationSummary TrackingEvaluator::Summary() {
  // This changes the state: a run cut here starts afresh, so asking in the middle of a still
  // stretch can leave a remainder too short to count.
  for (auto& [name, state] : pages_) CloseStillRun(state);
  EvaluationSummary s;
  s.jitterRms = stillCorners_ > 0 ? std::sqrt(stillSquares_ / stillCorners_) : 0;
  s.stillPageFrames = stillCorners_ / 4;
  s.frames = frames_;
  s.visiblePageFrames = visible_;
  s.foundPageFrames = found_;
  s.foundRate = visible_ > 0 ? double(found_) / visible_ : 0;
  s.medianCornerError = Percentile(errors_, 0.5);
  s.p95CornerError = Percentile(errors_, 0.95);
  s.maxCornerError = errors_.empty() ? 0 : *std::max_element(errors_.begin(), errors_.end());
  if (!errors_.empty()) {
    s.meanErrorX = signedSum_.x / double(errors_.size());
    s.meanErrorY = signedSum_.y / double(errors_.size());
  }
  s.falsePositiveFrames = fpFrames_;
  s.falseFoundEvents = falseFound_;
  s.framesToFound = toFound_;
  s.framesToLost = toLost_;
  s.medianMs = Percentile(ms_, 0.5);
  s.p95Ms = Percentile(ms_, 0.95);
  s.maxMs = ms_.empty() ? 0 : *std::max_element(ms_.begin(), ms_.end());
  return s;
}

}  // namespace imagetarget
