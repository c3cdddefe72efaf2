/*
 * Turns a region code into a data set ready for target construction. A region message starts one
 * coroutine run, which probes the server address, takes the JSON from the server, the region's
 * folder or the packaged files, fetches page images where needed and ends by posting the parsed
 * pages. The steps hand their texts on through downloadedJsonString and existingJsonString and
 * their addresses through currentDataSet, so they depend on being run in order. Steps that go on
 * after a wait or a post compare their copy of runId_ first, so that a replaced run stops.
 */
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

// The %g format drops trailing zeros and keeps up to six significant digits, so 0.5 gives "0.5"
// and 1.0 gives "1"; such a text fits easily into 32 characters.
std::string FormatFloat(float value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
  return text;
}

// Only a request that carries an error counts as failed. A loader without a request passes, so a
// caller that must notice a failed direct read also listens to OnError.
bool RequestSucceeded(const AssetLoader& loader) { return !loader.Request || loader.Request->Error().empty(); }

// The version the page images are fetched under: the data set's stamp; none when it has no stamp.
std::string VersionOf(const ARImageTargets& targets) {
  return targets.VersionTimestamp == engine::DateTime::Earliest() ? std::string() : targets.VersionTimestamp.ToIso8601();
}

}  // namespace

void DataSetLoadingController::Awake() { msgbus::MessageBus::AddListener(this, &DataSetLoadingController::OnRegionSet); }

// Takes back the listener added in Awake, so that the bus does not call a destroyed component.
void DataSetLoadingController::OnDestroy() {
  msgbus::MessageBus::RemoveListener(this, &DataSetLoadingController::OnRegionSet);
}

void DataSetLoadingController::OnRegionSet(const RegionSetMessage& message) {
  const auto& model = Model();
  if (!model) {
    engine::Log::Error("DataSetLoadingController::OnRegionSet(): no DataSetLoadingModel is bound");
    return;
  }
  // Stored in the model first, because the new run reads its region back from there in
  // GetNewDataSetVO.
  model->RegionCode = message.Region;
  // The newer region wins: a run still waiting would otherwise post a second, stale data set. A run
  // that posted this message from one of its own posts is still on the stack; it sees the new id.
  ++runId_;
  if (activeQueue_) {
    activeQueue_->Clear();  // cancels its image loads in flight
    activeQueue_.reset();
  }
  if (run_) StopRoutine(run_);
  run_ = StartRoutine(LoadDataSet());
}

// For region "DE" with the default folder name, the stored file is DE/DE.json below the persistent
// folder, and the address is the online path, the application version, then /DataSets/DE/DE.json.
// No slash is put between online path and version, so the path has to bring its own.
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

// Follows currentDataSet and not the model, so the folder belongs to the run in progress.
std::string DataSetLoadingController::RegionFolder() const {
  return engine::Application::persistentDataPath() + "/" + currentDataSet.UserRegion;
}

// With the error code overload, a path that cannot be examined gives false instead of an
// exception.
bool DataSetLoadingController::StoredFileExists() const {
  std::error_code ec;
  return std::filesystem::is_regular_file(currentDataSet.JsonLocalPath, ec);
}

// Picks the source of the run: the server when the probe finds a connection, otherwise the stored
// copy, and the packaged set as the last resort. An empty downloadedJsonString is the sign of a
// failed download, so a successful but empty answer takes the same way as an error.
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

// Decides between the downloaded text and the stored copy. Without a stored file the download is
// saved and used. With one, the version stamps decide, and a copy that is up to date is kept and
// only completed with the images it lacks. An unreadable download falls back to the stored copy,
// then to the packaged set.
engine::Routine DataSetLoadingController::ProcessConfigDownload() {
  const std::uint64_t run = runId_;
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
  // The stored copy is read before the progress is shown: when it is up to date but lacks images,
  // their fetch reports the progress instead, so the loading page never goes back from 100 %.
  co_await LoadExistingDataSet();
  // The comparison parses both text members, so it has to come after LoadExistingDataSet. An empty
  // stored text is kept out of it and leads to the packaged set further down.
  const bool upToDate = !existingJsonString.empty() && IsConfigUpToDate();
  bool healing = false;
  if (upToDate) {
    const auto existing = ParseConfigFile(existingJsonString);
    healing = !existing.Failed() && existing.value && !CheckStoredImages(*existing.value).missing.empty();
  }
  if (!healing) {
    SendProgressMessage(1.0f);
    // Listeners run inside the post, so one of them may already have started a run for another
    // region.
    if (Superseded(run)) co_return;
    co_await engine::WaitForSeconds{0.5f};
  }
  if (existingJsonString.empty()) {
    co_await LoadFallbackDataSet();
    co_return;
  }
  engine::Log::Info("Existing json string: " + existingJsonString);
  // A stored copy with an older stamp is replaced as a whole: the JSON is overwritten and the
  // images are all fetched again, including those already on disk.
  if (!upToDate) {
    engine::Log::Info("Json is not up to date!");
    co_await ContinueProcessWithDownloaded(downloadedJsonString);
  } else {
    engine::Log::Info("Json is up to date!");
    // Works on a copy, since the member can be overwritten by a newer run while the images are
    // being fetched.
    const std::string text = existingJsonString;
    if (healing) co_await DownloadMissingImages(text);
    if (Superseded(run)) co_return;
    BuildImageTargets(text, StorageType::Absolute);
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
  // Only a strictly earlier stored stamp asks for a replacement, so equal stamps keep the stored
  // copy. A document without a stamp holds the earliest date, so an unstamped download does not
  // replace a readable stored copy.
  return !(existing.value->VersionTimestamp < downloaded.value->VersionTimestamp);
}

// Uses the stored copy without looking for missing images, as this way is also taken when there is
// no connection to fetch them.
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
  // Changes the member itself into the form the loader takes. StoredFileExists reads the same
  // member as a file system path, so it is asked before this step; the next run builds the path
  // afresh.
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

// The JSON is saved before the images are fetched. A run cut short in between leaves a current
// document with images missing, and a later online run finds those through CheckStoredImages and
// fetches only them. The text is taken by value, so the coroutine owns it across its waits even
// when the member it came from changes.
engine::Routine DataSetLoadingController::ContinueProcessWithDownloaded(std::string text) {
  const std::uint64_t run = runId_;
  SaveConfigFile(text);
  co_await DownloadAndSaveImages(text);
  if (Superseded(run)) co_return;
  BuildImageTargets(text, StorageType::Absolute);
}

void DataSetLoadingController::SaveConfigFile(const std::string& text) {
  const std::string folder = RegionFolder();
  std::error_code ec;
  // A folder that already exists is no error. The error code is not examined here; SaveFile
  // reports what the write itself returns.
  std::filesystem::create_directories(folder, ec);
  // The text is stored byte for byte as received.
  SaveFile(folder + "/" + currentDataSet.ConfigFileName, text);
}

bool DataSetLoadingController::SaveFile(const std::string& filePath, std::string_view data) {
  std::string error;
  engine::WriteFileAtomically(filePath, data, &error);
  return ReportSave(filePath, error);
}

// An empty error text stands for success. The single write of SaveFile and the image batch of
// FetchImages both report through here, so their log lines look alike.
bool DataSetLoadingController::ReportSave(const std::string& filePath, const std::string& error) {
  if (!error.empty()) {
    engine::Log::Error(kSaveError);
    engine::Log::Error("DataSetLoadingController::SaveFile(): " + error);
    return false;
  }
  engine::Log::Info("Write complete: " + filePath);
  return true;
}

engine::Routine DataSetLoadingController::DownloadAndSaveImages(std::string text) {
  const std::uint64_t run = runId_;
  const auto parsed = ParseConfigFile(text);
  if (parsed.Failed() || !parsed.value) {
    engine::Log::Error("DataSetLoadingController::DownloadAndSaveImages(): the data set cannot be read: " +
                       (parsed.Failed() ? parsed.error : std::string("it is empty")));
    co_return;
  }
  std::vector<std::string> names;
  names.reserve(parsed.value->Images.size());
  for (const auto& image : parsed.value->Images) names.push_back(image.Image);
  // The routine gives back no value, so the number of failed images returns through this shared
  // counter.
  auto failures = std::make_shared<int>(0);
  // A new version fetches its images anew, so none counts as already stored and the progress
  // starts from zero.
  co_await FetchImages(std::move(names), failures, VersionOf(*parsed.value), 0);
  if (Superseded(run)) co_return;
  // One failed image is enough to withhold the mark. A name that is not a plain file name counts
  // as a failure too, because FetchImages never loads it.
  if (*failures == 0) MarkStoredComplete();
}

// Sorts the distinct image names by their state on disk. For a.png, a.png, b.png and ../c.png with
// only a.png present, stored is 1, missing holds b.png and unstorable is true. Unstorable names
// stay out of the missing list; otherwise each online run would try to heal a file that can never
// be saved.
DataSetLoadingController::StoredImages DataSetLoadingController::CheckStoredImages(const ARImageTargets& targets) const {
  StoredImages result;
  std::set<std::string> seen;
  for (const auto& image : targets.Images) {
    if (!seen.insert(image.Image).second) continue;
    if (!PathUtils::IsPlainFileName(image.Image)) {
      result.unstorable = true;
      continue;
    }
    std::error_code ec;
    if (std::filesystem::is_regular_file(RegionFolder() + "/" + image.Image, ec)) {
      ++result.stored;
    } else {
      result.missing.push_back(image.Image);
    }
  }
  return result;
}

engine::Routine DataSetLoadingController::DownloadMissingImages(std::string text) {
  const std::uint64_t run = runId_;
  const auto parsed = ParseConfigFile(text);
  if (parsed.Failed() || !parsed.value) co_return;  // the build step reports it
  StoredImages images = CheckStoredImages(*parsed.value);
  if (images.missing.empty()) co_return;
  engine::Log::Info("DataSetLoadingController::DownloadMissingImages(): " + std::to_string(images.missing.size()) +
                    " image(s) of the stored data set are missing; fetching them");
  auto failures = std::make_shared<int>(0);
  co_await FetchImages(std::move(images.missing), failures, VersionOf(*parsed.value), images.stored);
  if (Superseded(run)) co_return;
  // An unstorable name was never in the missing list and so adds no failure; the second test keeps
  // such a data set from being marked complete.
  if (*failures == 0 && !images.unstorable) MarkStoredComplete();
}

// Loads the images as one queue, writes those that arrived into the region's folder as one batch,
// and adds one to the counter for each distinct name that did not arrive. Without a manager all
// the names count as failed.
engine::Routine DataSetLoadingController::FetchImages(std::vector<std::string> names, std::shared_ptr<int> failures,
                                                      std::string version, size_t alreadyStored) {
  const std::uint64_t run = runId_;
  LoadingManager* manager = LoadingManager::Instance();
  if (!manager) {
    engine::Log::Error("DataSetLoadingController::FetchImages(): there is no LoadingManager");
    *failures += static_cast<int>(names.size());
    co_return;
  }
  auto queue = std::make_shared<LoaderQueue>();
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
    loader->Version = version;
    loader->OnComplete.AddListener([](Loader& l) { engine::Log::Info("OnImageTargetCompletedHandler: " + l.Name); });
    // The queue has to accept the loader before its name enters the order list, because the loop
    // after the wait looks each plain name up in the queue again.
    if (queue->Append(loader) && seen.insert(name).second) order.push_back(name);
  }
  const size_t queued = queue->Loaders().size();
  // With 7 images stored and 3 queued, a queue that is half done gives (7 + 0.5 * 3) / 10 = 0.85.
  // The division is done only when at least one image is stored, so the divisor cannot be zero.
  queue->OnProgressQueue.AddListener([this, alreadyStored, queued](LoaderQueue& q) {
    // Images already stored count as done, so a fetch of the missing ones goes on from there.
    const float progress = alreadyStored == 0 ? q.GetProgress()
                                              : (static_cast<float>(alreadyStored) + q.GetProgress() * static_cast<float>(queued)) /
                                                    static_cast<float>(alreadyStored + queued);
    engine::Log::Info("download progess: " + FormatFloat(progress));
    SendProgressMessage(progress);
  });
  // The member lets OnRegionSet cancel the loads. The local pointer keeps the queue alive for the
  // reads below, after the member has been reset.
  activeQueue_ = queue;
  co_await manager->LoadQueue(queue, false);
  // The check has to come before the reset: a newer run may have put its own queue into
  // activeQueue_, and clearing that would take away the means to cancel it.
  if (Superseded(run)) co_return;
  activeQueue_.reset();

  // The fetched images are written together, with one flush to disk for all of them.
  const std::string folder = RegionFolder();
  // The entries hold views of the response bytes, not copies, so the queue and its loaders must
  // stay alive until the batch has been written.
  std::vector<engine::FileWrite> writes;
  std::vector<bool> fetched(order.size(), false);
  for (size_t i = 0; i < order.size(); ++i) {
    const auto loader = std::dynamic_pointer_cast<AssetLoader>(queue->Find(order[i]));
    // Both request tests are needed, because a request that has not finished can have an empty
    // error text as well.
    fetched[i] = PathUtils::IsPlainFileName(order[i]) && loader && loader->Request && loader->Request->IsDone() &&
                 loader->Request->Error().empty();
    if (!fetched[i]) continue;
    const auto bytes = loader->Request->Bytes();
    writes.push_back({folder + "/" + order[i], std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())});
  }
  const std::vector<std::string> writeErrors = engine::WriteFilesAtomically(writes);
  // Counts through writes and writeErrors, which have entries for fetched names only, while i
  // counts through order. If the first and third of three names were fetched, the third belongs to
  // entry 1.
  size_t written = 0;
  for (size_t i = 0; i < order.size(); ++i) {
    if (fetched[i]) {
      ReportSave(writes[written].path, writeErrors[written]);
      ++written;
    } else {
      engine::Log::Error("ERROR: Image target could not downloaded: " + order[i]);
      ++*failures;
    }
  }
}

// Records the application version under the key, not the stamp of the data set; the stamp is read
// from the stored JSON whenever it is compared. Callers come here only after a fetch that counted
// no failures.
void DataSetLoadingController::MarkStoredComplete() {
  const std::string key = Model() ? Model()->SavedDataSetVersionKey : std::string("SavedDataSetVersionKey");
  engine::Settings::SetString(key, engine::Application::version());
  engine::Settings::Save();
}

engine::Routine DataSetLoadingController::LoadFallbackDataSet() {
  const std::uint64_t run = runId_;
  msgbus::MessageBus::Post(ShowErrorDialogMessage(
      localization::LocalizationManager::GetTranslation("ERROR_COULD_NOT_LOAD_UPDATES_TITLE"),
      localization::LocalizationManager::GetTranslation("ERROR_COULD_NOT_LOAD_UPDATES_DESCRIPTION")));
  if (Superseded(run)) co_return;
  // There are two packaged sets. "DE" keeps its own, and any other region, such as "AT", becomes
  // "FR" in currentDataSet, which is also the region posted with the finished data set. The model
  // keeps the code it was given, and ConfigFileName keeps the old name, which then serves only to
  // name the loader.
  std::string group = "DE";
  if (currentDataSet.UserRegion != "DE") {
    currentDataSet.UserRegion = "FR";
    group = "FR";
  }
  currentDataSet.JsonLocalPath = PathUtils::GetStreamingAssetsPath(group) + "/" + group + ".json";
  engine::Log::Info(currentDataSet.JsonLocalPath);
  co_await LoadExistingDataSetFromStreamingAssets();
  // A failed packaged read leaves existingJsonString as it was, perhaps with the text of an
  // earlier read. The flag therefore tells whether the text is the packaged one; testing for an
  // empty text would not be enough.
  if (Superseded(run) || fallbackReadFailed_) co_return;
  if (!existingJsonString.empty()) BuildImageTargets(existingJsonString, StorageType::Packaged);
}

engine::Routine DataSetLoadingController::LoadExistingDataSetFromStreamingAssets() {
  // Assumed failed until the text is in hand, so the early return without a manager needs no step
  // of its own.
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

// There are three outcomes: an error, a value, or neither. Callers test for the value as well as
// for failure, since a text can be read without error and still hold no data set.
engine::JsonResult<ARImageTargets> DataSetLoadingController::ParseConfigFile(std::string_view text) {
  return DataSetParser::Parse(text);
}

// The last step of a run, whichever source the text came from. The storage type tells the receiver
// where the page images lie: Absolute for the region's folder on the device, Packaged for the
// files shipped with the application.
void DataSetLoadingController::BuildImageTargets(const std::string& text, StorageType storageType) {
  const auto parsed = ParseConfigFile(text);
  if (parsed.Failed()) {
    engine::Log::Error(kDeserializeError);
    engine::Log::Error("DataSetLoadingController::BuildImageTargets(): " + parsed.error);
    return;
  }
  if (!parsed.value) return;
  const std::uint64_t run = runId_;
  // Copied before the first post, because a listener that starts a new run can cause
  // currentDataSet to be replaced.
  const std::string region = currentDataSet.UserRegion;
  engine::Log::Info("Building image targets: " + std::to_string(parsed.value->Images.size()) + " pages, " +
                    (storageType == StorageType::Absolute ? "stored" : "packaged") + " images, region " + region);
  try {
    msgbus::MessageBus::Post(LoadingCompleteMessage{});
    // A listener may have started a newer run; its region is not this data set's.
    if (Superseded(run)) return;
    msgbus::MessageBus::Post(StartImageTargetsConstructionMessage(parsed.value, storageType, region));
  } catch (const std::exception& failure) {
    // Target construction runs inside this post; its failure ends the run here.
    engine::Log::Error(kDeserializeError);
    engine::Log::Error(std::string("DataSetLoadingController::BuildImageTargets(): ") + failure.what());
  }
}

// The value is a fraction from 0 to 1. Callers that go on working after it check for a newer run
// first, since listeners may set another region.
void DataSetLoadingController::SendProgressMessage(float progress) {
  msgbus::MessageBus::Post(DataSetLoadingProgressMessage(progress));
}

void DataSetLoadingController::Reflect(engine::TypeBuilder<DataSetLoadingController>&) {}
