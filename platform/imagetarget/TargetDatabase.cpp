#include "imagetarget/TargetDatabase.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "engine/Log.h"
#include "imagetarget/ImageFileHeader.h"
#include "imagetarget/detail/Features.h"
#include "imagetarget/detail/HammingIndex.h"

namespace imagetarget {

namespace {

constexpr int kTrackPointsPerLevel = 120;
constexpr int kMinLevelSide = 40;

std::string SizeText(cv::Size s) { return std::to_string(s.width) + "x" + std::to_string(s.height); }

// What is wrong with an image of this size as a target; empty when nothing is.
std::string SizeProblem(cv::Size s) {
  const int shortSide = std::min(s.width, s.height), longSide = std::max(s.width, s.height);
  if (shortSide < TargetDatabase::kMinImageSide) {
    return "too small (" + SizeText(s) + " px, at least " + std::to_string(TargetDatabase::kMinImageSide) + " px a side)";
  }
  if (longSide > TargetDatabase::kMaxImageSide) {
    return "too large (" + SizeText(s) + " px, at most " + std::to_string(TargetDatabase::kMaxImageSide) + " px a side)";
  }
  return {};
}

std::vector<cv::Point2f> TrackPoints(const cv::Mat& level) {
  std::vector<cv::Point2f> pts;
  const int border = 6;
  if (level.cols <= 2 * border || level.rows <= 2 * border) return pts;
  cv::Mat mask = cv::Mat::zeros(level.size(), CV_8U);
  mask(cv::Rect(border, border, level.cols - 2 * border, level.rows - 2 * border)).setTo(255);
  const double minDistance = std::max(3.0, std::min(level.cols, level.rows) / 24.0);
  cv::goodFeaturesToTrack(level, pts, kTrackPointsPerLevel, 0.01, minDistance, mask, 5);
  return pts;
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
    gray.convertTo(gray, CV_8U, hi > lo ? 255.0 / (hi - lo) : 1.0, hi > lo ? -lo * 255.0 / (hi - lo) : 0.0);
  }
  const int longest = std::max(gray.cols, gray.rows);
  if (longest > kTemplateMaxSide) {
    const double f = double(kTemplateMaxSide) / longest;
    cv::Mat small;
    cv::resize(gray, small, cv::Size(std::max(1, int(std::lround(gray.cols * f))), std::max(1, int(std::lround(gray.rows * f)))),
               0, 0, cv::INTER_AREA);
    return small;
  }
  return gray.clone();
}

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
  if (!(widthMetres > 0)) return Refuse(what + ": printed width must be positive", false);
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
  entry->heightMetres = widthMetres * image.rows / image.cols;
  entry->imageSize = image.size();
  // Keypoints are stored in original pixels so every homography speaks one coordinate system.
  const double sx = double(image.cols) / gray.cols, sy = double(image.rows) / gray.rows;
  entry->keypoints.reserve(features.keypoints.size());
  for (const auto& k : features.keypoints) {
    entry->keypoints.emplace_back(float((k.pt.x + 0.5) * sx - 0.5), float((k.pt.y + 0.5) * sy - 0.5));
  }
  entry->descriptors = features.descriptors;
  entry->pyramid.push_back(gray);
  while (entry->pyramid.size() < 4) {
    const cv::Mat& last = entry->pyramid.back();
    if (std::min(last.cols, last.rows) / 2 < kMinLevelSide) break;
    cv::Mat down;
    cv::pyrDown(last, down);
    entry->pyramid.push_back(down);
  }
  for (const auto& level : entry->pyramid) entry->trackPoints.push_back(TrackPoints(level));

  if (shards_.empty() || lastShardTargets_ >= settings_.targetsPerShard) {
    shards_.push_back(std::make_unique<detail::HammingIndex>());
    lastShardTargets_ = 0;
  }
  entry->shard = int(shards_.size()) - 1;
  entry->firstIndexEntry = shards_.back()->Add(entry->descriptors, entry->id);
  ++lastShardTargets_;

  const TargetId id = entry->id;
  entries_.push_back(std::move(entry));
  ++count_;
  ++generation_;
  return AddResult{id, {}};
}

bool TargetDatabase::RemoveTarget(TargetId id) {
  if (id < 0 || size_t(id) >= entries_.size() || !entries_[size_t(id)]) return false;
  shards_[size_t(entries_[size_t(id)]->shard)]->SetOwnerActive(id, false);
  entries_[size_t(id)].reset();
  --count_;
  ++generation_;
  return true;
}

void TargetDatabase::Clear() {
  // Ids are not reused, so a tracker holding an old id cannot confuse it with a new target.
  for (auto& e : entries_) e.reset();
  shards_.clear();
  lastShardTargets_ = 0;
  count_ = 0;
  ++generation_;
}

const TargetEntry* TargetDatabase::Find(TargetId id) const {
  if (id < 0 || size_t(id) >= entries_.size()) return nullptr;
  return entries_[size_t(id)].get();
}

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
  return bytes;
}

}  // namespace imagetarget
