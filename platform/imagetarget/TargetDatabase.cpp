/*
 * Turns page images into searchable targets and keeps them by id. An image is checked for size,
 * reduced to an 8-bit grey template, rated, and described by features of its flat view plus those
 * of foreshortened copies. Rejections happen before the member state is touched, so a refused
 * image leaves the database as it was. Accepted descriptors go into three parallel lists of
 * Hamming indexes (flat, tilted, steep) that share one shard number. An id is a position in
 * entries_, whose slots are emptied but not erased, and adding, removing or clearing raises
 * generation_.
 */
#include "imagetarget/TargetDatabase.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "engine/Log.h"
#include "imagetarget/ImageFileHeader.h"
#include "imagetarget/detail/Features.h"
#include "imagetarget/detail/HammingIndex.h"
#include "imagetarget/detail/LocalContrast.h"
#include "imagetarget/detail/RepeatCheck.h"

namespace imagetarget {

namespace {

constexpr int kTrackPointsPerLevel = 120;
constexpr int kMinLevelSide = 40;

std::string SizeText(cv::Size s) { return std::to_string(s.width) + "x" + std::to_string(s.height); }

// What is wrong with an image of this size as a target; empty when nothing is.
std::string SizeProblem(cv::Size s) {
  // Both limits are inclusive, and the short side is tested first, so an image that breaks both is
  // reported as too small.
  const int shortSide = std::min(s.width, s.height), longSide = std::max(s.width, s.height);
  if (shortSide < TargetDatabase::kMinImageSide) {
    return "too small (" + SizeText(s) + " px, at least " + std::to_string(TargetDatabase::kMinImageSide) + " px a side)";
  }
  if (longSide > TargetDatabase::kMaxImageSide) {
    return "too large (" + SizeText(s) + " px, at most " + std::to_string(TargetDatabase::kMaxImageSide) + " px a side)";
  }
  return {};
}

// Picks corners for one pyramid level, in that level's own pixels. A level 12 pixels or less on a
// side has nothing left inside the 6-pixel border and yields no points.
std::vector<cv::Point2f> TrackPoints(const cv::Mat& level) {
  std::vector<cv::Point2f> pts;
  const int border = 6;
  if (level.cols <= 2 * border || level.rows <= 2 * border) return pts;
  cv::Mat mask = cv::Mat::zeros(level.size(), CV_8U);
  mask(cv::Rect(border, border, level.cols - 2 * border, level.rows - 2 * border)).setTo(255);
  // The spacing grows with the level so the points spread over the page: a short side of 300 gives
  // 12.5 pixels, while 60 would give 2.5 and is raised to 3.
  const double minDistance = std::max(3.0, std::min(level.cols, level.rows) / 24.0);
  cv::goodFeaturesToTrack(level, pts, kTrackPointsPerLevel, 0.01, minDistance, mask, 5);
  return pts;
}

// Views at 55 and 72 degrees about four axes are searched with the page's own features. At 72 degrees a view
// covers less of the turn of the axis: four more steep views, about the axes in between, are searched only
// when a frame's page was not found without them.
struct TiltedView {
  double squash;  // cosine of the tilt
  double axisDeg;
};
// An axis and the same axis turned by 180 degrees give the same squash, so four axes 45 degrees
// apart cover the full turn. The steep set below halves that gap to 22.5 degrees.
constexpr TiltedView kTiltedViews[] = {{0.57, 0}, {0.57, 45}, {0.57, 90}, {0.57, 135},
                                       {0.31, 0}, {0.31, 45}, {0.31, 90}, {0.31, 135}};
constexpr TiltedView kSteepViews[] = {{0.31, 22.5}, {0.31, 67.5}, {0.31, 112.5}, {0.31, 157.5}};
constexpr int kTiltedViewFeatures = 90;
constexpr int kSteepViewFeatures = 110;

// A view of the page as seen tilted by acos(squash) about the axis at `axisDeg`: ORB copes with about 45
// degrees, so features taken from foreshortened copies let a steep page be recognised. Their keypoints are
// mapped back onto the page and appended to the entry's rows.
void AddTiltedView(const cv::Mat& gray, double sx, double sy, double squash, double axisDeg, int features,
                   TargetEntry& entry) {
  const double a = axisDeg * CV_PI / 180, c = std::cos(a), s = std::sin(a);
  // Squash across the tilt axis: R(a) * diag(1, k) * R(-a), then shift the result into view.
  const cv::Matx22d r(c, -s, s, c);
  // Lengths along the axis stay and those across it shrink. At axisDeg 90 the matrix becomes
  // diag(squash, 1), so the page keeps its height and loses width.
  const cv::Matx22d m = r * cv::Matx22d(1, 0, 0, squash) * r.t();
  std::vector<cv::Point2d> box;
  for (const cv::Point2d p : {cv::Point2d(0, 0), cv::Point2d(gray.cols, 0), cv::Point2d(gray.cols, gray.rows), cv::Point2d(0, gray.rows)}) {
    box.push_back(cv::Point2d(m(0, 0) * p.x + m(0, 1) * p.y, m(1, 0) * p.x + m(1, 1) * p.y));
  }
  double minX = 1e9, minY = 1e9, maxX = -1e9, maxY = -1e9;
  for (const auto& p : box) {
    minX = std::min(minX, p.x), minY = std::min(minY, p.y), maxX = std::max(maxX, p.x), maxY = std::max(maxY, p.y);
  }
  // The squash can push corners to negative coordinates. A 100x100 page at 135 degrees and squash
  // 0.57 reaches down to -21.5 on both axes, so 21.5 is added to keep it all in the view.
  const cv::Matx23d warp(m(0, 0), m(0, 1), -minX, m(1, 0), m(1, 1), -minY);
  // Blur before squashing, as the camera's own pixels would, so the view does not alias.
  cv::Mat smooth, view;
  // The sigma follows the shrinkage: about 1.15 pixels at squash 0.57 and 2.45 at 0.31. squash
  // must stay below 1, as a sigma of 0 leaves GaussianBlur no way to choose its kernel size.
  cv::GaussianBlur(gray, smooth, cv::Size(), 0.8 * std::sqrt(1 / (squash * squash) - 1));
  cv::warpAffine(smooth, view, cv::Mat(warp), cv::Size(int(std::ceil(maxX - minX)), int(std::ceil(maxY - minY))),
                 cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar(0));
  cv::Mat inside;
  cv::warpAffine(cv::Mat(gray.size(), CV_8U, cv::Scalar(255)), inside, cv::Mat(warp), view.size(), cv::INTER_NEAREST);
  // Eight passes of the default 3x3 kernel pull the mask 8 pixels in from page edges that cross
  // the view. Without this, the contrast between page and black fill would give features that are
  // not on the page.
  cv::erode(inside, inside, cv::Mat(), cv::Point(-1, -1), 8);
  detail::FeatureSet f = detail::ExtractSpread(view, features, inside);
  if (f.keypoints.empty()) return;
  cv::Matx23d back;
  cv::invertAffineTransform(cv::Mat(warp), back);
  for (const auto& k : f.keypoints) {
    const double x = back(0, 0) * k.pt.x + back(0, 1) * k.pt.y + back(0, 2);
    const double y = back(1, 0) * k.pt.x + back(1, 1) * k.pt.y + back(1, 2);
    // The half-pixel shifts map pixel centres onto pixel centres. With sx = 2, template pixel 10
    // covers original pixels 20 and 21, and the formula gives 20.5.
    entry.keypoints.emplace_back(float((x + 0.5) * sx - 0.5), float((y + 0.5) * sy - 0.5));
    entry.shapes.emplace_back(k.angle, float(k.size * sx));  // as seen in the view, as the frame would see it
  }
  // Row i of the descriptors belongs to keypoints[i] and shapes[i], so all three must grow by the
  // same number in the same order. A view without keypoints returned before touching any of them.
  cv::vconcat(entry.descriptors, f.descriptors, entry.descriptors);
}

}  // namespace

TargetDatabase::TargetDatabase(DatabaseSettings settings) : settings_(settings) {}
TargetDatabase::~TargetDatabase() = default;

cv::Mat TargetDatabase::PrepareTemplate(const cv::Mat& image) {
  if (image.empty()) return {};
  cv::Mat gray;
  if (image.channels() == 3) {
    cv::cvtColor(image, gray, cv::COLOR_BGR2GRAY);
  } else if (image.channels() == 4) {
    cv::cvtColor(image, gray, cv::COLOR_BGRA2GRAY);
  } else {
    gray = image;
  }
  if (gray.depth() != CV_8U) {
    double lo = 0, hi = 0;
    cv::minMaxLoc(gray, &lo, &hi);
    // Stretches the image's own range to 0..255: values from 1000 to 5000 get scale 0.06375 and
    // offset -63.75. A flat image has no range to divide by and is only converted with saturation.
    gray.convertTo(gray, CV_8U, hi > lo ? 255.0 / (hi - lo) : 1.0, hi > lo ? -lo * 255.0 / (hi - lo) : 0.0);
  }
  const int longest = std::max(gray.cols, gray.rows);
  if (longest > kTemplateMaxSide) {
    const double f = double(kTemplateMaxSide) / longest;
    cv::Mat small;
    // Rounding could bring the short side of a very narrow image to 0, which resize rejects, hence
    // the floor of 1.
    cv::resize(gray, small, cv::Size(std::max(1, int(std::lround(gray.cols * f))), std::max(1, int(std::lround(gray.rows * f)))),
               0, 0, cv::INTER_AREA);
    return small;
  }
  // A single-channel 8-bit input still shares its pixels with the caller's image here, so the
  // result is copied.
  return gray.clone();
}

// The log line carries the method prefix, while the caller gets the bare message together with
// kNoTarget.
TargetDatabase::AddResult TargetDatabase::Refuse(const std::string& message, bool warning) {
  const std::string line = "TargetDatabase::AddTarget(): " + message;
  if (warning) {
    engine::Log::Warning(line);
  } else {
    engine::Log::Error(line);
  }
  return AddResult{kNoTarget, message};
}

TargetDatabase::AddResult TargetDatabase::AddTarget(const std::string& name, const std::string& imagePath,
                                                    double widthMetres) {
  std::error_code ec;
  // The error_code overload reports a failed lookup as false instead of throwing, and a folder is
  // refused as well.
  if (!std::filesystem::is_regular_file(imagePath, ec)) {
    return Refuse("image file '" + imagePath + "' of target '" + name + "' does not exist", false);
  }
  // The header's size is checked before decoding, so a small file declaring a huge image costs nothing.
  if (const auto declared = ImageFileHeader::DeclaredSize(imagePath)) {
    if (std::string problem = SizeProblem(*declared); !problem.empty()) {
      return Refuse("image '" + imagePath + "' of target '" + name + "' is " + problem, false);
    }
  }
  cv::Mat image;
  try {
    // A decoder may return an empty image or throw; both end in the same refusal below.
    image = cv::imread(imagePath, cv::IMREAD_GRAYSCALE);
  } catch (const cv::Exception&) {
    image.release();
  }
  if (image.empty()) {
    return Refuse("image file '" + imagePath + "' of target '" + name + "' cannot be decoded", false);
  }
  return AddImage(name, image, widthMetres, imagePath);
}

TargetDatabase::AddResult TargetDatabase::AddImage(const std::string& name, const cv::Mat& image, double widthMetres,
                                                   const std::string& label) {
  const std::string what = "image '" + label + "' of target '" + name + "'";
  if (image.empty()) return Refuse(what + " is empty", false);
  // Written as a negated comparison so that NaN is refused too.
  if (!(widthMetres > 0)) return Refuse(what + ": printed width must be positive", false);
  // Needed again for images passed in directly and for files whose header gave no size.
  if (std::string problem = SizeProblem(image.size()); !problem.empty()) return Refuse(what + " is " + problem, false);

  auto entry = std::make_unique<TargetEntry>();
  cv::Mat gray = PrepareTemplate(image);
  int candidates = 0;
  detail::FeatureSet features = detail::ExtractSpread(gray, kFeaturesPerTarget, cv::Mat(), &candidates);
  if (int(features.keypoints.size()) < settings_.minFeatures) {
    return Refuse(what + " has too few features (" + std::to_string(features.keypoints.size()) + ", at least " +
                      std::to_string(settings_.minFeatures) + ")", false);
  }
  entry->quality = TargetQuality::Rate(gray, features.keypoints, features.descriptors, candidates, image.size());
  if (entry->quality.rating == 0) {
    return Refuse(what + " rated 0 and not added: " + TargetQuality::Summary(entry->quality), true);
  }

  entry->id = TargetId(entries_.size());
  entry->name = name;
  entry->source = label;
  entry->widthMetres = widthMetres;
  // Assumes square pixels: 0.21 m across a 1000x1500 image gives 0.315 m of height.
  entry->heightMetres = widthMetres * image.rows / image.cols;
  entry->imageSize = image.size();
  // Keypoints are stored in original pixels so every homography speaks one coordinate system.
  const double sx = double(image.cols) / gray.cols, sy = double(image.rows) / gray.rows;
  entry->keypoints.reserve(features.keypoints.size());
  for (const auto& k : features.keypoints) {
    entry->keypoints.emplace_back(float((k.pt.x + 0.5) * sx - 0.5), float((k.pt.y + 0.5) * sy - 0.5));
    entry->shapes.emplace_back(k.angle, float(k.size * sx));
  }
  entry->descriptors = features.descriptors;
  // The row order is flat, tilted, steep, and the two counts mark the borders. tiltedFeatures must
  // therefore be taken between the two loops, before steep rows are appended.
  entry->frontalFeatures = features.descriptors.rows;
  for (const auto& v : kTiltedViews) AddTiltedView(gray, sx, sy, v.squash, v.axisDeg, kTiltedViewFeatures, *entry);
  entry->tiltedFeatures = entry->descriptors.rows - entry->frontalFeatures;
  for (const auto& v : kSteepViews) AddTiltedView(gray, sx, sy, v.squash, v.axisDeg, kSteepViewFeatures, *entry);
  std::vector<cv::Mat> pyramid{gray};
  // Builds up to four levels, stopping before the short side would fall under kMinLevelSide. A
  // short side of 300 gives 300, 150 and 75, since 75 / 2 is 37.
  while (pyramid.size() < 4) {
    const cv::Mat& last = pyramid.back();
    if (std::min(last.cols, last.rows) / 2 < kMinLevelSide) break;
    cv::Mat down;
    cv::pyrDown(last, down);
    pyramid.push_back(down);
  }
  for (const auto& level : pyramid) {
    entry->trackPoints.push_back(TrackPoints(level));
    entry->contrast.push_back(detail::LocalContrast(level));
  }
  entry->repeats = detail::RepeatCheck::FindRepeats(entry->contrast, entry->imageSize);

  // The three lists grow together, so entry->shard is valid in each of them even if a target adds
  // no tilted or steep rows. lastShardTargets_ counts additions and is not lowered by
  // RemoveTarget().
  if (shards_.empty() || lastShardTargets_ >= settings_.targetsPerShard) {
    shards_.push_back(std::make_unique<detail::HammingIndex>());
    tiltedShards_.push_back(std::make_unique<detail::HammingIndex>());
    steepShards_.push_back(std::make_unique<detail::HammingIndex>());
    lastShardTargets_ = 0;
  }
  entry->shard = int(shards_.size()) - 1;
  const int frontal = entry->frontalFeatures;
  entry->firstIndexEntry = shards_.back()->Add(entry->descriptors.rowRange(0, frontal), entry->id);
  const int steep = frontal + entry->tiltedFeatures;
  if (entry->tiltedFeatures > 0) {
    entry->firstTiltedEntry = tiltedShards_.back()->Add(entry->descriptors.rowRange(frontal, steep), entry->id);
  }
  if (entry->descriptors.rows > steep) {
    entry->firstSteepEntry = steepShards_.back()->Add(entry->descriptors.rowRange(steep, entry->descriptors.rows), entry->id);
  }
  ++lastShardTargets_;

  // Copied first because entry is null after the move.
  const TargetId id = entry->id;
  entries_.push_back(std::move(entry));
  ++count_;
  ++generation_;
  return AddResult{id, {}};
}

bool TargetDatabase::RemoveTarget(TargetId id) {
  if (id < 0 || size_t(id) >= entries_.size() || !entries_[size_t(id)]) return false;
  // The shard number is read from the entry, so the indexes must be told before the entry is
  // destroyed.
  shards_[size_t(entries_[size_t(id)]->shard)]->SetOwnerActive(id, false);
  tiltedShards_[size_t(entries_[size_t(id)]->shard)]->SetOwnerActive(id, false);
  steepShards_[size_t(entries_[size_t(id)]->shard)]->SetOwnerActive(id, false);
  // The empty slot stays, which keeps later ids equal to their positions and makes a second
  // removal return false.
  entries_[size_t(id)].reset();
  --count_;
  ++generation_;
  return true;
}

void TargetDatabase::Clear() {
  // Ids are not reused, so a tracker holding an old id cannot confuse it with a new target.
  for (auto& e : entries_) e.reset();
  // entries_ keeps its length while the shards go: after three additions and a clear, the next
  // target gets id 3 in a new first shard.
  shards_.clear();
  tiltedShards_.clear();
  steepShards_.clear();
  lastShardTargets_ = 0;
  count_ = 0;
  ++generation_;
}

// Returns null for unknown and removed ids. The entry is held by pointer, so its address survives
// growth of entries_ and ends with RemoveTarget(), Clear() or the database.
const TargetEntry* TargetDatabase::Find(TargetId id) const {
  if (id < 0 || size_t(id) >= entries_.size()) return nullptr;
  return entries_[size_t(id)].get();
}

// Names are not checked for duplicates when added; the lowest live id with the name wins.
const TargetEntry* TargetDatabase::FindByName(std::string_view name) const {
  for (const auto& e : entries_) {
    if (e && e->name == name) return e.get();
  }
  return nullptr;
}

std::vector<TargetId> TargetDatabase::Ids() const {
  std::vector<TargetId> ids;
  for (const auto& e : entries_) {
    if (e) ids.push_back(e->id);
  }
  return ids;
}

size_t TargetDatabase::IndexMemoryBytes() const {
  size_t bytes = 0;
  for (const auto& s : shards_) bytes += s->MemoryBytes();
  for (const auto& s : tiltedShards_) bytes += s->MemoryBytes();
  for (const auto& s : steepShards_) bytes += s->MemoryBytes();
  return bytes;
}

}  // namespace imagetarget
