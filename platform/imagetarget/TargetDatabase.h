#pragma once
// The set of image targets a tracker can recognise. A target is added from an image file (or an image in
// memory) with a name and its printed width; bad images are refused with one error line naming the file.
// Features of all targets are kept in hashed indices so that recognising a page among many stays cheap.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <opencv2/core.hpp>

#include "imagetarget/ImageTargetTypes.h"
#include "imagetarget/TargetEntry.h"

namespace imagetarget {

namespace detail {
class HammingIndex;
}

struct DatabaseSettings {
  int targetsPerShard = 500;  // recognition can spread the shards of a large database over frames
  int minFeatures = 20;       // fewer features than this: the target is refused
};

class TargetDatabase {
 public:
  static constexpr int kTemplateMaxSide = 512;
  static constexpr int kFeaturesPerTarget = 500;
  static constexpr int kMinImageSide = 64;
  static constexpr int kMaxImageSide = 8000;

  struct AddResult {
    TargetId id = kNoTarget;
    std::string error;  // why the target was refused; empty on success
    bool ok() const { return id != kNoTarget; }
  };

  explicit TargetDatabase(DatabaseSettings settings = {});
  ~TargetDatabase();
  TargetDatabase(const TargetDatabase&) = delete;
  TargetDatabase& operator=(const TargetDatabase&) = delete;

  AddResult AddTarget(const std::string& name, const std::string& imagePath, double widthMetres);
  // `label` names the image in log lines (e.g. where it came from).
  AddResult AddImage(const std::string& name, const cv::Mat& image, double widthMetres, const std::string& label);
  bool RemoveTarget(TargetId id);
  void Clear();

  const TargetEntry* Find(TargetId id) const;
  const TargetEntry* FindByName(std::string_view name) const;
  std::vector<TargetId> Ids() const;
  size_t Count() const { return count_; }
  // Changes whenever a target is added or removed.
  uint64_t Generation() const { return generation_; }

  int ShardCount() const { return int(shards_.size()); }
  // The features of each shard's targets as printed (frontal) and those of their tilted views, in separate
  // indices: the frontal ones are searched first, so a large database stays as quick to search as without
  // the tilted views, which are searched while time remains.
  const detail::HammingIndex& Shard(int shard) const { return *shards_[size_t(shard)]; }
  const detail::HammingIndex& TiltedShard(int shard) const { return *tiltedShards_[size_t(shard)]; }
  // The features of the steepest views, searched only when a frame's page was not found without them.
  const detail::HammingIndex& SteepShard(int shard) const { return *steepShards_[size_t(shard)]; }
  size_t IndexMemoryBytes() const;

  // Grey image at the resolution targets are stored at (longest side at most kTemplateMaxSide).
  static cv::Mat PrepareTemplate(const cv::Mat& image);

 private:
  AddResult Refuse(const std::string& message, bool warning);

  DatabaseSettings settings_;
  std::vector<std::unique_ptr<TargetEntry>> entries_;  // by id; removed ones are null
  std::vector<std::unique_ptr<detail::HammingIndex>> shards_;
  std::vector<std::unique_ptr<detail::HammingIndex>> tiltedShards_;
  std::vector<std::unique_ptr<detail::HammingIndex>> steepShards_;
  int lastShardTargets_ = 0;
  size_t count_ = 0;
  uint64_t generation_ = 0;
};

}  // namespace imagetarget
