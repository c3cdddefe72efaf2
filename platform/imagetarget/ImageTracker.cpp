#include "imagetarget/ImageTracker.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include <opencv2/calib3d.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/video/tracking.hpp>

#include "engine/Log.h"
#include "imagetarget/detail/FrameConditioning.h"
#include "imagetarget/detail/Geometry.h"
#include "imagetarget/detail/LocalContrast.h"
#include "imagetarget/detail/TemplateAligner.h"

namespace imagetarget {

namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

constexpr int kFlowWindow = 15;
constexpr int kFlowLevels = 3;
constexpr size_t kMaxFlowPoints = 48;
constexpr size_t kMinTexturedFlowPoints = 16;  // fewer off flat patches: the flat ones are followed too
constexpr double kRefindSeconds = 2.0;     // a page lost this recently is found again in one frame
constexpr double kSlowMovePixels = 8.0;    // a corner moving less than this per frame is a slow move
constexpr double kCoveredMinShare = 0.12;  // of the frame: smaller pages keep the full checks
constexpr double kBunchedShare = 0.4;      // flow inliers covering less of the page than this are bunched

std::string SizeText(cv::Size s) { return std::to_string(s.width) + "x" + std::to_string(s.height); }

}  // namespace

struct ImageTracker::Track {
  TargetId id = kNoTarget;
  std::string name;
  cv::Matx33d h = cv::Matx33d::eye();  // last measurement
  int seen = 0;
  int misses = 0;
  bool found = false;
  bool measured = false;  // measured in the current frame
  int inliers = 0;
  Corners raw{};
  Corners shown{};
  cv::Matx33d shownH = cv::Matx33d::eye();
  Pose pose;
  OneEuroFilter filter;
};

ImageTracker::ImageTracker(const TargetDatabase& database, TrackerSettings settings)
    : db_(database), settings_(std::move(settings)), recognizer_(detail::RecognizerSettings{}) {
  SetSettings(settings_);
}

ImageTracker::~ImageTracker() = default;

void ImageTracker::SetSettings(const TrackerSettings& settings) {
  settings_ = settings;
  settings_.maxSimultaneousTargets = std::max(1, settings_.maxSimultaneousTargets);
  settings_.framesBeforeFound = std::max(1, settings_.framesBeforeFound);
  settings_.missedFramesBeforeLost = std::max(1, settings_.missedFramesBeforeLost);
  settings_.recognitionInterval = std::max(1, settings_.recognitionInterval);
  detail::RecognizerSettings r;
  r.minInliers = std::max(8, settings_.minInliers);
  recognizer_ = detail::Recognizer(r);
  for (auto& t : tracks_) t.filter.SetSettings(settings_.filter);
  intrinsics_.reset();
  if (frameSize_.width > 0) PrepareIntrinsics(frameSize_);
}

void ImageTracker::Reset() {
  tracks_.clear();
  recentlyLost_.clear();
  havePrevious_ = false;
  frameSize_ = cv::Size();
  intrinsics_.reset();
  framesSinceRecognition_ = 1 << 20;
}

bool ImageTracker::IsFound(TargetId id) const {
  return std::any_of(tracks_.begin(), tracks_.end(), [&](const Track& t) { return t.id == id && t.found; });
}

void ImageTracker::PrepareIntrinsics(cv::Size size) {
  if (!settings_.calibrationFile.empty()) {
    std::string error;
    intrinsics_ = CameraIntrinsics::FromCalibrationFile(settings_.calibrationFile, size, &error);
    if (intrinsics_) return;
    engine::Log::Error("ImageTracker::ProcessFrame(): " + error + "; using a " +
                       std::to_string(int(settings_.horizontalFovDegrees)) + " degree field of view");
  }
  intrinsics_ = CameraIntrinsics::FromFieldOfView(size, settings_.horizontalFovDegrees);
}

bool ImageTracker::ShowableQuad(const Corners& quad, cv::Size frame) {
  return detail::PlausibleQuad(quad, 0.002 * frame.width * frame.height);
}

bool ImageTracker::TrackPage(Track& track, const cv::Mat& gray) {
  const TargetEntry* target = db_.Find(track.id);
  if (!target) return false;
  cv::Matx33d prediction = track.h;
  // A page wholly in the frame that loses points is covered (a hand): it is followed by what stays visible.
  // A page partly out of the frame (a swing) keeps the stricter checks.
  bool wholeInView = true;
  const cv::Rect2d frameRect(0, 0, gray.cols, gray.rows);
  for (const auto& c : detail::TransformCorners(track.h, target->ImageCorners())) wholeInView = wholeInView && frameRect.contains(c);
  if (havePrevious_) {
    // Follow the page from the previous frame first, so large moves are caught before the fine alignment.
    const int level = detail::TemplateAligner::LevelFor(*target, track.h);
    const cv::Matx33d w = track.h * target->LevelToOriginal(level);
    const auto& pts = target->trackPoints[size_t(level)];
    std::vector<cv::Point2f> prev, flat;
    const cv::Mat& prevGrey = prevPyramid_.Images().front();
    const cv::Rect2d inside(8, 8, gray.cols - 16, gray.rows - 16);
    const size_t step = std::max<size_t>(1, pts.size() / kMaxFlowPoints);
    for (size_t i = 0; i < pts.size(); i += step) {
      const cv::Point2d p = detail::Apply(w, cv::Point2d(pts[i].x, pts[i].y));
      if (!inside.contains(p)) continue;
      // A point on a flat patch (a hand over the page) follows nothing of the page: a still hand's points would
      // pull the page's motion towards standing still and swing its hidden corners. They are kept only when
      // too few others are left to follow the page at all.
      (detail::PatchSpread(prevGrey, cv::Point2f(p)) < detail::kFlatPatchSpread ? flat : prev).emplace_back(float(p.x), float(p.y));
    }
    if (prev.size() < kMinTexturedFlowPoints) prev.insert(prev.end(), flat.begin(), flat.end());
    if (prev.size() >= 8) {
      std::vector<cv::Point2f> next;
      std::vector<uchar> status;
      std::vector<float> err;
      cv::calcOpticalFlowPyrLK(prevPyramid_.WithDerivatives(prev), currPyramid_.Images(), prev, next, status, err,
                               cv::Size(kFlowWindow, kFlowWindow), kFlowLevels,
                               cv::TermCriteria(cv::TermCriteria::COUNT | cv::TermCriteria::EPS, 20, 0.03));
      std::vector<cv::Point2f> a, b;
      for (size_t i = 0; i < prev.size(); ++i) {
        if (status[i]) {
          a.push_back(prev[i]);
          b.push_back(next[i]);
        }
      }
      if (a.size() >= 8) {
        std::vector<uchar> inl;
        cv::Mat f = cv::findHomography(a, b, cv::RANSAC, 3.0, inl, 200, 0.99);
        if (!f.empty() && cv::countNonZero(inl) >= 8) {
          prediction = cv::Matx33d(f) * track.h;
          // Points bunched on part of a page wholly in view (a hand over the rest) pin the homography down
          // there only; an affine motion of the same points keeps the hidden corners steady.
          std::vector<cv::Point2f> kept, hull;
          for (size_t i = 0; i < a.size(); ++i) {
            if (inl[i]) kept.push_back(a[i]);
          }
          cv::convexHull(kept, hull);
          const double pageArea = std::abs(detail::QuadArea(detail::TransformCorners(track.h, target->ImageCorners())));
          if (wholeInView && cv::contourArea(hull) < kBunchedShare * pageArea) {
            cv::Mat m = cv::estimateAffine2D(a, b, cv::noArray(), cv::RANSAC, 3.0, 200, 0.99);
            if (!m.empty()) {
              prediction = cv::Matx33d(m.at<double>(0, 0), m.at<double>(0, 1), m.at<double>(0, 2), m.at<double>(1, 0),
                                       m.at<double>(1, 1), m.at<double>(1, 2), 0, 0, 1) * track.h;
            }
          }
        }
      }
    }
  }
  // The flow from the last frame has already brought the estimate close: a light alignment suffices.
  detail::AlignSettings align;
  align.maxPoints = 96;
  align.window = 11;
  align.flowLevels = 1;
  align.keepTemplatePyramid = true;
  // A hand may hide more than half of a tracked page: a fifth of the points agreeing within 1.5 px on one
  // homography is still a page that is there.
  // Only for a page that moves slowly: in a fast swing motion blur, not a hand, is what costs points, and a
  // blurred page must pass the full checks.
  const double moved = detail::MaxCornerDistance(detail::TransformCorners(prediction, target->ImageCorners()),
                                                 detail::TransformCorners(track.h, target->ImageCorners()));
  // And only for a page large enough on screen for a fifth of its points to be many.
  const double onScreen = std::abs(detail::QuadArea(detail::TransformCorners(prediction, target->ImageCorners())));
  if (wholeInView && moved < kSlowMovePixels && onScreen > kCoveredMinShare * gray.cols * gray.rows) {
    align.minInliers = 14;
    align.minInlierRatio = 0.2;
    align.affineWhenBunched = true;
    align.skipFlat = true;
  }
  const detail::AlignResult aligned = detail::TemplateAligner::Align(gray, *target, prediction, align);
  if (!aligned.ok) return false;
  if (!ShowableQuad(detail::TransformCorners(aligned.homography, target->ImageCorners()), gray.size())) return false;
  track.h = aligned.homography;
  track.inliers = aligned.inliers;
  return true;
}

void ImageTracker::UpdateOutput(Track& track, double timestamp, bool measured) {
  const TargetEntry* target = db_.Find(track.id);
  if (!target || !measured) return;
  const Corners corners = target->ImageCorners();
  track.raw = detail::TransformCorners(track.h, corners);
  if (settings_.filterEnabled) {
    std::vector<double> v(8);
    for (size_t i = 0; i < 4; ++i) {
      v[2 * i] = track.raw[i].x;
      v[2 * i + 1] = track.raw[i].y;
    }
    v = track.filter.Filter(v, timestamp);
    for (size_t i = 0; i < 4; ++i) track.shown[i] = cv::Point2d(v[2 * i], v[2 * i + 1]);
    track.shownH = detail::HomographyFromCorners(corners, track.shown);
  } else {
    track.shown = track.raw;
    track.shownH = track.h;
  }
  track.pose.valid = false;
  if (!intrinsics_) return;
  const double hw = 0.5 * target->widthMetres, hh = 0.5 * target->heightMetres;
  const std::vector<cv::Point3d> object = {{-hw, -hh, 0}, {hw, -hh, 0}, {hw, hh, 0}, {-hw, hh, 0}};
  const std::vector<cv::Point2d> image(track.shown.begin(), track.shown.end());
  cv::Vec3d rvec, tvec;
  try {
    if (cv::solvePnP(object, image, cv::Mat(intrinsics_->Matrix()), intrinsics_->distortion, rvec, tvec, false,
                     cv::SOLVEPNP_IPPE)) {
      cv::Matx33d r;
      cv::Rodrigues(rvec, r);
      track.pose.rotation = r;
      track.pose.translation = tvec;
      track.pose.valid = true;
    }
  } catch (const cv::Exception&) {
    track.pose.valid = false;
  }
}

FrameResult ImageTracker::ProcessFrame(const cv::Mat& frame, double timestamp) {
  const auto start = Clock::now();
  FrameResult result;
  if (frame.empty()) {
    if (!warnedEmpty_) engine::Log::Warning("ImageTracker::ProcessFrame(): empty frame ignored");
    warnedEmpty_ = true;
    return result;
  }
  cv::Mat gray;
  if (frame.channels() == 3) {
    cv::cvtColor(frame, gray, cv::COLOR_BGR2GRAY);
  } else if (frame.channels() == 4) {
    cv::cvtColor(frame, gray, cv::COLOR_BGRA2GRAY);
  } else {
    gray = frame;
  }
  if (gray.depth() != CV_8U) gray.convertTo(gray, CV_8U);
  // A noisy frame (low light, a small sensor) is smoothed for tracking and recognition alike; the noise is
  // estimated on the frame's centre, which is enough and a quarter of the cost.
  const cv::Rect centre(gray.cols / 4, gray.rows / 4, std::max(3, gray.cols / 2), std::max(3, gray.rows / 2));
  gray = detail::Denoise(gray, detail::EstimateNoise(gray(centre & cv::Rect(0, 0, gray.cols, gray.rows))));

  auto dropTrack = [&](size_t i) {
    if (tracks_[i].found) {
      result.events.push_back({TargetEventKind::Lost, tracks_[i].id, tracks_[i].name});
      recentlyLost_[tracks_[i].id] = timestamp;
    }
    tracks_.erase(tracks_.begin() + ptrdiff_t(i));
  };

  if (frameSize_.width > 0 && gray.size() != frameSize_) {
    engine::Log::Warning("ImageTracker::ProcessFrame(): frame size changed from " + SizeText(frameSize_) + " to " +
                         SizeText(gray.size()) + "; tracking restarted");
    while (!tracks_.empty()) dropTrack(tracks_.size() - 1);
    recentlyLost_.clear();  // a new start: pages must prove themselves again
    havePrevious_ = false;
    intrinsics_.reset();
  }
  if (gray.size() != frameSize_ || !intrinsics_) {
    frameSize_ = gray.size();
    PrepareIntrinsics(frameSize_);
  }
  if (db_.Generation() != dbGeneration_) {
    dbGeneration_ = db_.Generation();
    for (size_t i = tracks_.size(); i-- > 0;) {
      if (!db_.Find(tracks_[i].id)) dropTrack(i);
    }
  }

  // Tracking.
  const auto trackStart = Clock::now();
  // The pyramids' buffers are reused from frame to frame (same size), which saves faulting in megabytes.
  bool pyramidBuilt = false;
  if (!tracks_.empty()) {
    currPyramid_.Build(gray, cv::Size(kFlowWindow, kFlowWindow), kFlowLevels);
    pyramidBuilt = true;
  }
  for (size_t i = tracks_.size(); i-- > 0;) {
    Track& t = tracks_[i];
    t.measured = TrackPage(t, gray);
    if (t.measured) {
      if (t.misses > 0) t.filter.Reset();  // seen again after a gap: show the new place at once
      t.misses = 0;
      ++t.seen;
    } else if (!t.found) {
      tracks_.erase(tracks_.begin() + ptrdiff_t(i));  // a candidate must be seen in consecutive frames
    } else if (++t.misses >= settings_.missedFramesBeforeLost) {
      dropTrack(i);
    }
  }
  result.trackingMs = MsSince(trackStart);

  // Recognition, only where no tracked page lies and only while there is room for another page.
  int measuredCount = int(std::count_if(tracks_.begin(), tracks_.end(), [](const Track& t) { return t.measured; }));
  ++framesSinceRecognition_;
  if (measuredCount < settings_.maxSimultaneousTargets &&
      (measuredCount == 0 || framesSinceRecognition_ >= settings_.recognitionInterval) && db_.Count() > 0) {
    const auto recStart = Clock::now();
    framesSinceRecognition_ = 0;
    result.recognitionRan = true;
    cv::Mat mask;
    std::vector<TargetId> exclude;
    for (const Track& t : tracks_) {
      if (!t.measured) continue;
      exclude.push_back(t.id);
      const TargetEntry* target = db_.Find(t.id);
      if (mask.empty()) mask = cv::Mat(gray.size(), CV_8U, cv::Scalar(255));
      std::vector<cv::Point> poly;
      for (const auto& c : detail::TransformCorners(t.h, target->ImageCorners())) {
        poly.emplace_back(int(std::lround(std::clamp(c.x, -1e5, 1e5))), int(std::lround(std::clamp(c.y, -1e5, 1e5))));
      }
      cv::fillConvexPoly(mask, poly, cv::Scalar(0));
      cv::polylines(mask, poly, true, cv::Scalar(0), 24);
    }
    const int room = settings_.maxSimultaneousTargets - measuredCount;
    // A highlight's glow flips the pixel comparisons of the features under it: it is taken off first.
    const cv::Mat seen = detail::StretchContrast(detail::RemoveGlare(gray, mask));
    const auto detections = recognizer_.Recognize(seen, mask, db_, exclude, settings_.recognitionBudgetMs, room);
    for (const auto& d : detections) {
      auto it = std::find_if(tracks_.begin(), tracks_.end(), [&](const Track& t) { return t.id == d.id; });
      if (it == tracks_.end()) {
        Track t;
        t.id = d.id;
        t.name = db_.Find(d.id)->name;
        t.filter.SetSettings(settings_.filter);
        // A page lost moments ago (a fast swing, a hand passing) and recognised again has already proved
        // itself: it is found in this frame instead of waiting for a second one.
        const auto lost = recentlyLost_.find(d.id);
        if (lost != recentlyLost_.end() && timestamp > lost->second && timestamp - lost->second <= kRefindSeconds) {
          t.seen = settings_.framesBeforeFound - 1;
        }
        tracks_.push_back(std::move(t));
        it = tracks_.end() - 1;
      } else {
        it->filter.Reset();  // found again after missed frames: show the new place at once
      }
      it->h = d.homography;
      it->inliers = d.inliers;
      it->measured = true;
      it->misses = 0;
      ++it->seen;
    }
    result.recognitionMs = MsSince(recStart);
  }

  // Events and output.
  for (Track& t : tracks_) {
    if (t.measured) UpdateOutput(t, timestamp, true);
    if (!t.found && t.seen >= settings_.framesBeforeFound) {
      t.found = true;
      result.events.push_back({TargetEventKind::Found, t.id, t.name});
    }
    if (!t.found) continue;
    TrackedTarget out;
    out.id = t.id;
    out.name = t.name;
    out.corners = t.shown;
    out.rawCorners = t.raw;
    out.homography = t.shownH;
    out.pose = t.pose;
    out.inliers = t.inliers;
    out.missing = !t.measured;
    result.targets.push_back(out);
  }

  if (!tracks_.empty()) {
    if (!pyramidBuilt) currPyramid_.Build(gray, cv::Size(kFlowWindow, kFlowWindow), kFlowLevels);
    prevPyramid_.Swap(currPyramid_);
    havePrevious_ = true;
  } else {
    havePrevious_ = false;
  }
  result.totalMs = MsSince(start);
  return result;
}

}  // namespace imagetarget
