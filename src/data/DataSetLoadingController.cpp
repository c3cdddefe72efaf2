#include "data/DataSetLoadingController.h"

#include "app/ConnectionChecker.h"
#include "data/AssetLoader.h"
#include "data/DataSetParser.h"
#include "data/LoaderQueue.h"
#include "data/LoadingManager.h"
#include "data/PathUtils.h"
#include "engine/Application.h"
#include "engine/FieldCodec.h"
#include "engine/FileUtil.h"
#include "engine/Log.h"
#include "engine/Settings.h"
#include "localization/LocalizationManager.h"
#include "msgbus/MessageBus.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <set>
#include <system_error>

using Raziroradu::Modules::Utils::Loading::AssetLoader;
using Raziroradu::Modules::Utils::Loading::Loader;
using Raziroradu::Modules::Utils::Loading::LoaderQueue;
using Raziroradu::Modules::Utils::Loading::LoadingManager;

namespace {

constexpr const char* kDeserializeError = "<color=red>Could not Deserialize Json File!</color>";
constexpr const char* kSaveError = "<color=red>Could not save DataSet to local storage!</color>";

std::string FormatFloat(float value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
  return text;
}

bool RequestSucceeded(const AssetLoader& loader) { return !loader.Request || loader.Request->Error().empty(); }

}  // namespace

void DataSetLoadingController::Awake() { msgbus::MessageBus::AddListener(this, &DataSetLoadingController::OnRegionSet); }

void DataSetLoadingController::OnDestroy() {
  msgbus::MessageBus::RemoveListener(this, &DataSetLoadingController::OnRegionSet);
}

void DataSetLoadingController::OnRegionSet(const RegionSetMessage& message) {
  const auto& model = Model();
  if (!model) {
    engine::Log::Error("DataSetLoadingController::OnRegionSet(): no DataSetLoadingModel is bound");
    return;
  }
  model->RegionCode = message.Region;
  // The newer region wins: a run still waiting would otherwise post a second, stale data set.
  if (run_) StopRoutine(run_);
  run_ = StartRoutine(LoadDataSet());
}

DataSetVO DataSetLoadingController::GetNewDataSetVO() const {
  const std::string region = Model() ? Model()->RegionCode : std::string();
  const std::string folderName = Model() ? Model()->DataSetFolderName : std::string("DataSets");
  DataSetVO vo;
  vo.UserRegion = region;
  vo.ConfigFileName = region + ".json";
  vo.JsonLocalPath = engine::Application::persistentDataPath() + "/" + region + "/" + vo.ConfigFileName;
  // The region is escaped in addresses, as image names are, so it always names its own server folder.
  vo.FolderURL = PathUtils::GetOnlineDataPath() + engine::Application::version() + "/" + folderName + "/" +
                 PathUtils::EscapeUrlPathSegment(region);
  vo.JsonUrl = vo.FolderURL + "/" + PathUtils::EscapeUrlPathSegment(vo.ConfigFileName);
  engine::Log::Info("Json Path " + vo.JsonUrl);
  return vo;
}

std::string DataSetLoadingController::RegionFolder() const {
  return engine::Application::persistentDataPath() + "/" + currentDataSet.UserRegion;
}

bool DataSetLoadingController::StoredFileExists() const {
  std::error_code ec;
  return std::filesystem::is_regular_file(currentDataSet.JsonLocalPath, ec);
}

engine::Routine DataSetLoadingController::LoadDataSet() {
  currentDataSet = GetNewDataSetVO();
  if (!PathUtils::IsPlainFileName(currentDataSet.UserRegion)) {
    // The region names a folder of its own below the persistent data folder, nothing else.
    engine::Log::Error("DataSetLoadingController::LoadDataSet(): region code '" + currentDataSet.UserRegion +
                       "' is not a plain folder name");
    co_await LoadFallbackDataSet();
    co_return;
  }

  auto probe = std::make_shared<ConnectionProbe>();
  if (ConnectionChecker* checker = ConnectionChecker::Instance()) {
    co_await checker->Check(currentDataSet.JsonUrl, probe);
  } else {
    engine::Log::Error("DataSetLoadingController::LoadDataSet(): there is no ConnectionChecker; treating as offline");
  }

  if (probe->connectionType != InternetConnectionType::None) {
    co_await DownloadDataSetFromServer();
    if (downloadedJsonString.empty()) {
      engine::Log::Info("Failed Downloading DataSet from Server. Using Fallback...");
      if (StoredFileExists()) {
        co_await ProcessExistingDataSet();
      } else {
        co_await LoadFallbackDataSet();
      }
    } else {
      engine::Log::Info("Downloaded json string: " + downloadedJsonString);
      co_await ProcessConfigDownload();
    }
  } else if (StoredFileExists()) {
    co_await ProcessExistingDataSet();
  } else {
    engine::Log::Info("No Internet available");
    co_await LoadFallbackDataSet();
  }
}

engine::Routine DataSetLoadingController::DownloadDataSetFromServer() {
  engine::Log::Info("Load config file from server: " + currentDataSet.JsonUrl);
  LoadingManager* manager = LoadingManager::Instance();
  if (!manager) {
    engine::Log::Error("DataSetLoadingController::DownloadDataSetFromServer(): there is no LoadingManager");
    engine::Log::Error("ERROR: Could not download config file");
    co_return;
  }
  auto loader = std::make_shared<AssetLoader>(currentDataSet.JsonUrl, "url" + currentDataSet.ConfigFileName);
  co_await manager->LoadAsset(loader);
  if (RequestSucceeded(*loader)) {
    engine::Log::Info("Config file download completed");
    downloadedJsonString = loader->TextResult();
  } else {
    engine::Log::Error("ERROR: Could not download config file");
    // A text kept from an earlier run may belong to another region; a failed download counts as empty.
    downloadedJsonString.clear();
  }
}

engine::Routine DataSetLoadingController::ProcessConfigDownload() {
  // A download that cannot be read is never stored: it would replace a good copy with a broken one.
  const auto downloaded = ParseConfigFile(downloadedJsonString);
  if (downloaded.Failed() || !downloaded.value) {
    engine::Log::Error(kDeserializeError);
    engine::Log::Error("DataSetLoadingController::ProcessConfigDownload(): the downloaded data set cannot be read: " +
                       (downloaded.Failed() ? downloaded.error : std::string("it is empty")));
    if (StoredFileExists()) {
      co_await ProcessExistingDataSet();
    } else {
      co_await LoadFallbackDataSet();
    }
    co_return;
  }

  if (!StoredFileExists()) {
    engine::Log::Info("No Config file on device found!");
    co_await ContinueProcessWithDownloaded(downloadedJsonString);
    co_return;
  }
  SendProgressMessage(1.0f);
  co_await engine::WaitForSeconds{0.5f};
  co_await LoadExistingDataSet();
  if (existingJsonString.empty()) {
    co_await LoadFallbackDataSet();
    co_return;
  }
  engine::Log::Info("Existing json string: " + existingJsonString);
  if (!IsConfigUpToDate()) {
    engine::Log::Info("Json is not up to date!");
    co_await ContinueProcessWithDownloaded(downloadedJsonString);
  } else {
    engine::Log::Info("Json is up to date!");
    co_await DownloadMissingImages(existingJsonString);
    BuildImageTargets(existingJsonString, StorageType::Absolute);
  }
}

bool DataSetLoadingController::IsConfigUpToDate() const {
  const auto existing = ParseConfigFile(existingJsonString);
  const auto downloaded = ParseConfigFile(downloadedJsonString);
  if (downloaded.Failed() || !downloaded.value) return true;  // nothing usable to replace the stored copy with
  if (existing.Failed() || !existing.value) {
    engine::Log::Warning("DataSetLoadingController::IsConfigUpToDate(): the stored data set cannot be read (" +
                         (existing.Failed() ? existing.error : std::string("it is empty")) + "); replacing it");
    return false;
  }
  return !(existing.value->VersionTimestamp < downloaded.value->VersionTimestamp);
}

engine::Routine DataSetLoadingController::ProcessExistingDataSet() {
  co_await LoadExistingDataSet();
  if (existingJsonString.empty()) {
    engine::Log::Info("Local existing Dataset could not be loaded:" + currentDataSet.JsonLocalPath + " . Load fallback...");
    co_await LoadFallbackDataSet();
  } else {
    BuildImageTargets(existingJsonString, StorageType::Absolute);
  }
}

engine::Routine DataSetLoadingController::LoadExistingDataSet() {
  currentDataSet.JsonLocalPath = PathUtils::GetAssetLoaderPath(currentDataSet.JsonLocalPath);
  LoadingManager* manager = LoadingManager::Instance();
  if (!manager) {
    engine::Log::Error("DataSetLoadingController::LoadExistingDataSet(): there is no LoadingManager");
    engine::Log::Error("Could not load config file");
    co_return;
  }
  auto loader = std::make_shared<AssetLoader>(currentDataSet.JsonLocalPath, "local" + currentDataSet.ConfigFileName);
  co_await manager->LoadAsset(loader);
  if (RequestSucceeded(*loader)) {
    existingJsonString = loader->TextResult();
  } else {
    engine::Log::Error("Could not load config file");
    // As with downloads: a failed read must not fall back on another region's text.
    existingJsonString.clear();
  }
}

engine::Routine DataSetLoadingController::ContinueProcessWithDownloaded(std::string text) {
  SaveConfigFile(text);
  co_await DownloadAndSaveImages(text);
  BuildImageTargets(text, StorageType::Absolute);
}

void DataSetLoadingController::SaveConfigFile(const std::string& text) {
  const std::string folder = RegionFolder();
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  // The text is stored byte for byte as received.
  SaveFile(folder + "/" + currentDataSet.ConfigFileName, text);
}

bool DataSetLoadingController::SaveFile(const std::string& filePath, std::string_view data) {
  std::string error;
  if (!engine::WriteFileAtomically(filePath, data, &error)) {
    engine::Log::Error(kSaveError);
    engine::Log::Error("DataSetLoadingController::SaveFile(): " + error);
    return false;
  }
  engine::Log::Info("Write complete: " + filePath);
  return true;
}

engine::Routine DataSetLoadingController::DownloadAndSaveImages(std::string text) {
  const auto parsed = ParseConfigFile(text);
  if (parsed.Failed() || !parsed.value) {
    engine::Log::Error("DataSetLoadingController::DownloadAndSaveImages(): the data set cannot be read: " +
                       (parsed.Failed() ? parsed.error : std::string("it is empty")));
    co_return;
  }
  std::vector<std::string> names;
  names.reserve(parsed.value->Images.size());
  for (const auto& image : parsed.value->Images) names.push_back(image.Image);
  auto failures = std::make_shared<int>(0);
  co_await FetchImages(std::move(names), failures);
  if (*failures == 0) MarkStoredComplete();
}

engine::Routine DataSetLoadingController::DownloadMissingImages(std::string text) {
  const auto parsed = ParseConfigFile(text);
  if (parsed.Failed() || !parsed.value) co_return;  // the build step reports it
  std::vector<std::string> missing;
  std::set<std::string> seen;
  for (const auto& image : parsed.value->Images) {
    if (!seen.insert(image.Image).second) continue;
    std::error_code ec;
    if (PathUtils::IsPlainFileName(image.Image) &&
        std::filesystem::is_regular_file(RegionFolder() + "/" + image.Image, ec)) {
      continue;
    }
    missing.push_back(image.Image);
  }
  if (missing.empty()) co_return;
  engine::Log::Info("DataSetLoadingController::DownloadMissingImages(): " + std::to_string(missing.size()) +
                    " image(s) of the stored data set are missing; fetching them");
  auto failures = std::make_shared<int>(0);
  co_await FetchImages(std::move(missing), failures);
  if (*failures == 0) MarkStoredComplete();
}

engine::Routine DataSetLoadingController::FetchImages(std::vector<std::string> names, std::shared_ptr<int> failures) {
  LoadingManager* manager = LoadingManager::Instance();
  if (!manager) {
    engine::Log::Error("DataSetLoadingController::FetchImages(): there is no LoadingManager");
    *failures += static_cast<int>(names.size());
    co_return;
  }
  auto queue = std::make_shared<LoaderQueue>();
  queue->OnProgressQueue.AddListener([this](LoaderQueue& q) {
    const float progress = q.GetProgress();
    engine::Log::Info("download progess: " + FormatFloat(progress));
    SendProgressMessage(progress);
  });
  // Each distinct name once, in data-set order; a name that is not a plain file name is never fetched.
  std::vector<std::string> order;
  std::set<std::string> seen;
  for (const auto& name : names) {
    if (!PathUtils::IsPlainFileName(name)) {
      if (seen.insert(name).second) order.push_back(name);
      continue;
    }
    auto loader = std::make_shared<AssetLoader>(
        currentDataSet.FolderURL + "/" + PathUtils::EscapeUrlPathSegment(name), name);
    loader->OnComplete.AddListener([](Loader& l) { engine::Log::Info("OnImageTargetCompletedHandler: " + l.Name); });
    if (queue->Append(loader) && seen.insert(name).second) order.push_back(name);
  }
  co_await manager->LoadQueue(queue, false);

  const std::string folder = RegionFolder();
  for (const auto& name : order) {
    const auto loader = std::dynamic_pointer_cast<AssetLoader>(queue->Find(name));
    const bool fetched = loader && loader->Request && loader->Request->IsDone() && loader->Request->Error().empty();
    if (fetched && PathUtils::IsPlainFileName(name)) {
      const auto bytes = loader->Request->Bytes();
      SaveFile(folder + "/" + name, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    } else {
      engine::Log::Error("ERROR: Image target could not downloaded: " + name);
      ++*failures;
    }
  }
}

void DataSetLoadingController::MarkStoredComplete() {
  const std::string key = Model() ? Model()->SavedDataSetVersionKey : std::string("SavedDataSetVersionKey");
  engine::Settings::SetString(key, engine::Application::version());
  engine::Settings::Save();
}

engine::Routine DataSetLoadingController::LoadFallbackDataSet() {
  msgbus::MessageBus::Post(ShowErrorDialogMessage(
      localization::LocalizationManager::GetTranslation("ERROR_COULD_NOT_LOAD_UPDATES_TITLE"),
      localization::LocalizationManager::GetTranslation("ERROR_COULD_NOT_LOAD_UPDATES_DESCRIPTION")));
  std::string group = "DE";
  if (currentDataSet.UserRegion != "DE") {
    currentDataSet.UserRegion = "FR";
    group = "FR";
  }
  currentDataSet.JsonLocalPath = PathUtils::GetStreamingAssetsPath(group) + "/" + group + ".json";
  engine::Log::Info(currentDataSet.JsonLocalPath);
  co_await LoadExistingDataSetFromStreamingAssets();
  if (fallbackReadFailed_) co_return;
  if (!existingJsonString.empty()) BuildImageTargets(existingJsonString, StorageType::Packaged);
}

engine::Routine DataSetLoadingController::LoadExistingDataSetFromStreamingAssets() {
  fallbackReadFailed_ = true;
  LoadingManager* manager = LoadingManager::Instance();
  if (!manager) {
    engine::Log::Error("DataSetLoadingController::LoadExistingDataSetFromStreamingAssets(): there is no LoadingManager");
    engine::Log::Error("Could not load config file");
    co_return;
  }
  auto loader = std::make_shared<AssetLoader>(currentDataSet.JsonLocalPath, "local" + currentDataSet.ConfigFileName);
  // A plain path is read directly and its request never sent, so a failed read shows only as an error callback.
  auto readFailed = std::make_shared<bool>(false);
  loader->OnError.AddListener([readFailed](Loader&) { *readFailed = true; });
  co_await manager->LoadAsset(loader);
  if (RequestSucceeded(*loader) && !*readFailed) {
    existingJsonString = loader->TextResult();
    engine::Log::Info(existingJsonString);
    fallbackReadFailed_ = false;
  } else {
    engine::Log::Error("Could not load config file");
  }
}

engine::JsonResult<ARImageTargets> DataSetLoadingController::ParseConfigFile(std::string_view text) {
  return DataSetParser::Parse(text);
}

void DataSetLoadingController::BuildImageTargets(const std::string& text, StorageType storageType) {
  const auto parsed = ParseConfigFile(text);
  if (parsed.Failed()) {
    engine::Log::Error(kDeserializeError);
    engine::Log::Error("DataSetLoadingController::BuildImageTargets(): " + parsed.error);
    return;
  }
  if (!parsed.value) return;
  try {
    msgbus::MessageBus::Post(LoadingCompleteMessage{});
    msgbus::MessageBus::Post(StartImageTargetsConstructionMessage(parsed.value, storageType, currentDataSet.UserRegion));
  } catch (const std::exception& failure) {
    // Target construction runs inside this post; its failure ends the run here.
    engine::Log::Error(kDeserializeError);
    engine::Log::Error(std::string("DataSetLoadingController::BuildImageTargets(): ") + failure.what());
  }
}

void DataSetLoadingController::SendProgressMessage(float progress) {
  msgbus::MessageBus::Post(DataSetLoadingProgressMessage(progress));
}

void DataSetLoadingController::Reflect(engine::TypeBuilder<DataSetLoadingController>&) {}
