#pragma once
// Loads the region's catalogue data set on every RegionSetMessage: fetches it from the content
// server, compares its version stamp with the stored copy, stores a newer one with its page images,
// builds from the stored copy when the server has nothing newer or cannot be reached, and falls back
// to the packaged data set when there is neither. Ends by posting LoadingCompleteMessage and
// StartImageTargetsConstructionMessage. A newer RegionSetMessage supersedes a run still in progress:
// its loads in flight are cancelled and it posts nothing more, even when the newer message arrives
// from inside one of its own posts.

#include "app/Messages.h"
#include "app/Models.h"
#include "data/ARImageTargets.h"
#include "data/DataSetVO.h"
#include "data/LoaderQueue.h"
#include "engine/Component.h"
#include "json/JsonReadContext.h"
#include "engine/Routine.h"
#include "engine/RoutineScheduler.h"
#include "engine/TypeRegistry.h"
#include "msgbus/Controller.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class DataSetLoadingController : public engine::Component, public msgbus::Controller<DataSetLoadingModel> {
 public:
  // The location record of the current run.
  DataSetVO currentDataSet;
  // The texts last downloaded and last read from the device or the packaged fallback; kept across runs.
  std::string downloadedJsonString;
  std::string existingJsonString;

  engine::Routine LoadDataSet();
  engine::Routine DownloadDataSetFromServer();
  engine::Routine ProcessConfigDownload();
  engine::Routine ProcessExistingDataSet();
  engine::Routine LoadExistingDataSet();
  engine::Routine ContinueProcessWithDownloaded(std::string text);
  void SaveConfigFile(const std::string& text);
  // Replaces the file atomically, so a failed write leaves the stored one intact; false on failure.
  bool SaveFile(const std::string& filePath, std::string_view data);
  engine::Routine DownloadAndSaveImages(std::string text);
  // Fetches the images of an up-to-date stored copy that are missing from the region folder; its
  // progress counts the images already stored, so it rises to 1 without going back.
  engine::Routine DownloadMissingImages(std::string text);
  engine::Routine LoadFallbackDataSet();
  engine::Routine LoadExistingDataSetFromStreamingAssets();

  void BuildImageTargets(const std::string& text, StorageType storageType);
  void SendProgressMessage(float progress);
  DataSetVO GetNewDataSetVO() const;
  // False when the stored text's stamp is strictly earlier than the downloaded text's.
  bool IsConfigUpToDate() const;
  static engine::JsonResult<ARImageTargets> ParseConfigFile(std::string_view text);

  static void Reflect(engine::TypeBuilder<DataSetLoadingController>& t);

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  // The page images of a data set against the region folder.
  struct StoredImages {
    std::vector<std::string> missing;  // distinct plain names without a stored file, data-set order
    size_t stored = 0;                 // distinct plain names with a stored file
    bool unstorable = false;           // some name is not a plain file name, so it is never stored
  };

  void OnRegionSet(const RegionSetMessage& message);
  bool StoredFileExists() const;
  std::string RegionFolder() const;
  StoredImages CheckStoredImages(const ARImageTargets& targets) const;
  // The log lines of a write: "Write complete: " + path, or the save error and its reason.
  static bool ReportSave(const std::string& filePath, const std::string& error);
  // Whether a newer RegionSetMessage has replaced the run that was current as `run`.
  bool Superseded(std::uint64_t run) const { return run != runId_; }
  // Loads the named images (data-set order; duplicates and non-plain names allowed) into the region
  // folder; adds the number of failed images to *failures. `version` is the data set's stamp; the
  // progress reported counts `alreadyStored` images as done before the first.
  engine::Routine FetchImages(std::vector<std::string> names, std::shared_ptr<int> failures, std::string version,
                              size_t alreadyStored);
  void MarkStoredComplete();
  // Whether the last read of the packaged fallback failed.
  bool fallbackReadFailed_ = false;
  engine::RoutineHandle run_;
  std::uint64_t runId_ = 0;
  // The image queue of the current run while it loads; cleared when a newer run supersedes it.
  std::shared_ptr<Raziroradu::Modules::Utils::Loading::LoaderQueue> activeQueue_;
};
