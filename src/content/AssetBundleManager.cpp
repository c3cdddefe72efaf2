#include "content/AssetBundleManager.h"

#include "app/ConnectionChecker.h"
#include "data/AssetLoader.h"
#include "data/LoadingManager.h"
#include "data/PathUtils.h"
#include "engine/Application.h"
#include "engine/FieldCodec.h"
#include "engine/FileUtil.h"
#include "engine/Log.h"
#include "engine/SceneManager.h"
#include "engine/SceneObject.h"
#include "engine/Settings.h"

#include <charconv>
#include <cmath>
#include <filesystem>

namespace AssetBundles {
namespace {

namespace fs = std::filesystem;
using Raziroradu::Modules::Utils::Loading::AssetLoader;
using Raziroradu::Modules::Utils::Loading::LoadingManager;

// The editor is the desktop run as itself; a desktop run that plays Android or iOS is a device.
bool RunsInEditor() { return engine::Application::platform() == engine::RuntimePlatform::Desktop; }

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

}  // namespace

void AssetBundleManager::Reflect(engine::TypeBuilder<AssetBundleManager>&) {}

AssetBundleManager* AssetBundleManager::Instance() {
  if (auto* manager = instance_.Get()) return manager;
  auto* object = engine::SceneObject::Create("AssetBundleManager");
  engine::SceneManager::DontDestroyOnLoad(object);
  auto* manager = object->AddComponent<AssetBundleManager>();
  SetSourceAssetBundleURL();
  return manager;
}

void AssetBundleManager::SetSourceAssetBundleURL() {
  baseDownloadingURL = PathUtils::GetOnlineDataPath() + engine::Application::version() + "/" + PathUtils::GetPlatformFolder() + "/";
}

void AssetBundleManager::Awake() {
  if (!instance_) instance_ = engine::Ref<AssetBundleManager>(this);
}

void AssetBundleManager::OnDestroy() {
  if (instance_.Get() == this) instance_.Reset();
}

void AssetBundleManager::Update() {
  if (!progressDownloadCallback) return;
  if (download_ && !download_->IsDone()) {
    progressDownloadCallback(download_->DownloadProgress());
  } else if (assetBundleRequest_ && !assetBundleRequest_->isDone) {
    progressDownloadCallback(assetBundleRequest_->progress);
  }
}

std::string AssetBundleManager::GetLocalBundleFolder() { return engine::Application::persistentDataPath() + "/AssetBundles/"; }
std::string AssetBundleManager::GetLocalBundlePath(const std::string& name) { return GetLocalBundleFolder() + name + ".pak3d"; }
std::string AssetBundleManager::GetLocalBundleVersionPath(const std::string& name) {
  return GetLocalBundleFolder() + name + versionSuffix;
}
std::string AssetBundleManager::GetServerBundlePath(const std::string& name) { return baseDownloadingURL + name; }
std::string AssetBundleManager::GetServerBundleVersionPath(const std::string& name) {
  return baseDownloadingURL + name + versionSuffix;
}

bool AssetBundleManager::SaveDataToDeviceStorage(const std::string& filePath, std::string_view data) {
  std::string error;
  // Written beside the target, flushed and renamed over it: a cut write leaves the old file whole.
  if (!engine::WriteFileAtomically(filePath, data, &error)) {
    engine::Log::Error("AssetBundleManager: cannot save " + filePath + ": " + error);
    return false;
  }
  engine::Log::Info("Save bundle version to: " + filePath);
  return true;
}

std::optional<float> AssetBundleManager::ParseVersion(std::string_view text) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  float value = 0.0f;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
  if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

void AssetBundleManager::StartOpening(const std::string& path) {
  assetBundleRequest_ = engine::AssetBundle::LoadFromFileAsync(path);
}

void AssetBundleManager::EndLoad() {
  download_.reset();
  assetBundleRequest_.reset();
  progressDownloadCallback = nullptr;
}

engine::Routine AssetBundleManager::LoadLevelAsyncAdditive(std::string assetBundleName, std::string levelName,
                                                           ProgressCallback progressCallback, Callback completedCallback,
                                                           Callback failedCallback, Callback foundLocalCallback) {
  engine::Ref<AssetBundleManager> self(this);
  const unsigned stops = stopCount_;
  co_await engine::WaitForSeconds{2.0f};
  if (!self || self->stopCount_ != stops) co_return;
  bool device = !RunsInEditor();
  if (!device) {
    const std::string mode = engine::Settings::GetString("AssetMode");
    if (!engine::Settings::HasKey("AssetMode") || mode == "Offline") {
      self->loadingProcess = self->StartRoutine(self->EditorLoad(levelName, completedCallback));
    } else if (mode == "AssetBundles") {
      device = true;
    } else {
      co_return;
    }
  }
  if (device) {
    self->loadingProcess = self->StartRoutine(self->DeviceLoad(assetBundleName, levelName, progressCallback, completedCallback,
                                                               failedCallback, foundLocalCallback));
  }
  const engine::RoutineHandle handle = self->loadingProcess;
  auto ended = [handle] { return !engine::RoutineScheduler::Instance().IsRunning(handle); };
  if (!ended()) co_await engine::WaitUntil(ended);
}

engine::Routine AssetBundleManager::EditorLoad(std::string levelName, Callback completed) {
  auto op = engine::SceneManager::LoadSceneAsync(levelName, engine::LoadSceneMode::Additive);
  auto placed = CompleteBeforeActivation(*op, completed);
  co_await engine::WaitFor(op);
  if (!*placed && completed) completed();  // the editor routine never fails, even for a scene it could not add
}

std::shared_ptr<bool> AssetBundleManager::CompleteBeforeActivation(engine::AsyncOperation& op, Callback completed) {
  // The completed callback places the scene's content on its page and hides it; run before anything
  // of the scene wakes, no component records where the content stood before it was placed.
  auto called = std::make_shared<bool>(false);
  engine::Ref<AssetBundleManager> self(this);
  op.beforeActivation = [self, called, completed = std::move(completed)](engine::Scene&) {
    if (!self) return;
    *called = true;
    if (completed) completed();
  };
  return called;
}

engine::Routine AssetBundleManager::DeviceLoad(std::string bundleName, std::string levelName, ProgressCallback progress,
                                               Callback completed, Callback failed, Callback foundLocal) {
  using engine::Log;
  auto fail = [&] {
    EndLoad();
    if (failed) failed();
  };
  // 1. Probe the server with the bundle's version file.
  progressDownloadCallback = progress;
  const std::string bundlePath = GetLocalBundlePath(bundleName);
  const std::string versionPath = GetLocalBundleVersionPath(bundleName);
  bool toStore = false;
  std::string receivedVersion;
  {
    // A download left by a load that was stopped while it was being checked.
    std::error_code stale;
    fs::remove(bundlePath + ".download", stale);
  }
  ConnectionChecker* checker = ConnectionChecker::Instance();
  if (!checker) checker = gameObject().AddComponent<ConnectionChecker>();
  auto probe = std::make_shared<ConnectionProbe>();
  co_await checker->Check(GetServerBundleVersionPath(bundleName), probe);
  const bool reachable = probe->connectionType != InternetConnectionType::None;

  // 2. Choose the source.
  std::error_code ec;
  const bool stored = fs::is_regular_file(bundlePath, ec);
  if (stored && !reachable) {
    Log::Info("Bundle found on local storage.");
    std::string storedVersion;
    const bool hasVersion = engine::ReadTextFile(versionPath, storedVersion);
    if (!hasVersion || !ParseVersion(storedVersion)) {
      // A copy that cannot say which version it is may be a half-replaced one; it is not used blind.
      Log::Error("AssetBundleManager: the stored bundle " + bundlePath +
                 (hasVersion ? " has the unreadable version " + Quoted(storedVersion) : std::string(" has no version file")) +
                 " and the server cannot be reached");
      fail();
      co_return;
    }
    if (foundLocal) foundLocal();
    Log::Info("Downloading bundle from local storage.");
    StartOpening(bundlePath);
  } else if (stored) {
    auto loader = std::make_shared<AssetLoader>(PathUtils::GetAssetLoaderPath(versionPath), bundleName + "Version");
    if (auto* loading = LoadingManager::Instance()) {
      co_await loading->LoadAsset(loader);
    } else {
      // Without the loader framework the file is read directly.
      std::string text;
      if (engine::ReadTextFile(versionPath, text)) loader->SetTextResult(std::move(text));
    }
    const bool localRead = !loader->Request || (loader->Request->IsDone() && loader->Request->Error().empty());
    const std::string localText = localRead ? loader->TextResult() : std::string();

    // 3. Compare the stored version with the server's.
    Log::Info("(local) download.text= " + localText);
    const std::optional<float> localVersion = localRead ? ParseVersion(localText) : std::nullopt;
    download_ = engine::WebRequest::Get(GetServerBundleVersionPath(bundleName));
    download_->Send();
    co_await engine::WaitFor(download_);
    const std::string webText = download_->Error().empty() ? download_->Text() : std::string();
    Log::Info("(web) download.text= " + webText);
    const std::optional<float> webVersion = download_->Error().empty() ? ParseVersion(webText) : std::nullopt;
    if (!download_->Error().empty()) Log::Error("AssetBundleManager: version file of " + bundleName + ": " + download_->Error());
    else if (!webVersion) Log::Error("AssetBundleManager: the server's version of " + bundleName + " is not a number: " + Quoted(webText));
    if (!localVersion) {
      Log::Warning("AssetBundleManager: the stored version of " + bundleName + " is " +
                   (localRead ? "not a number: " + Quoted(localText) : std::string("missing")) + "; the bundle is fetched again");
    }
    if (webVersion && (!localVersion || *webVersion > *localVersion)) {
      Log::Info("Updating bundle from server.");
      receivedVersion = webText;
      toStore = true;
      download_ = engine::WebRequest::Get(GetServerBundlePath(bundleName));
    } else if (localVersion) {
      download_.reset();
      Log::Info("Downloading bundle from local storage.");
      StartOpening(bundlePath);
    } else {
      // Neither the stored copy nor the server can say which version to use.
      fail();
      co_return;
    }
  } else {
    Log::Info("No bundle found on local storage.");
    if (!reachable) {
      fail();
      co_return;
    }
    Log::Info("Downloading bundle from server.");
    download_ = engine::WebRequest::Get(GetServerBundleVersionPath(bundleName));
    download_->Send();
    co_await engine::WaitFor(download_);

    // 4. First download.
    if (!download_->Error().empty()) {
      Log::Error("AssetBundleManager: version file of " + bundleName + ": " + download_->Error());
      fail();
      co_return;
    }
    if (!ParseVersion(download_->Text())) {
      Log::Error("AssetBundleManager: the server's version of " + bundleName + " is not a number: " + Quoted(download_->Text()));
      fail();
      co_return;
    }
    receivedVersion = download_->Text();
    toStore = true;
    download_ = engine::WebRequest::Get(GetServerBundlePath(bundleName));
  }

  // 5. Wait, then fetch the bundle when a request is prepared.
  co_await engine::WaitForSeconds{2.0f};
  std::string openedPath = bundlePath;
  if (download_ && !download_->IsSent()) {
    Log::Info("Loading bundle from URL: " + download_->Url());
    download_->Send();
    co_await engine::WaitFor(download_);

    // 6. Bundle downloaded.
    if (!download_->Error().empty()) {
      Log::Error(download_->Error());
      Log::Info("Bundle loading failed.");
      fail();
      co_return;
    }
    Log::Info("Bundle download complete.");
    if (toStore) {
      // The download is checked by opening it before it replaces the stored copy, so a damaged
      // download leaves the stored bundle and its version as they were.
      openedPath = bundlePath + ".download";
      std::string error;
      if (!engine::WriteFileAtomically(openedPath, download_->Text(), &error)) {
        Log::Error("AssetBundleManager: cannot save " + openedPath + ": " + error);
        fail();
        co_return;
      }
    }
    download_.reset();
    StartOpening(openedPath);
  }

  // 7. Wait for the opening.
  if (!assetBundleRequest_) {
    EndLoad();
    co_return;
  }
  auto request = assetBundleRequest_;
  co_await engine::WaitFor(request);

  // 8. Bundle opened.
  std::shared_ptr<engine::AssetBundle> bundle = request->assetBundle;
  assetBundleRequest_.reset();
  if (!bundle) {
    Log::Error(request->error);
    Log::Info("AssetBundle Request Failed on path: " + openedPath);
    if (openedPath != bundlePath) fs::remove(openedPath, ec);
    fail();
    co_return;
  }
  // A new copy replaces the stored one now; the stored one is kept aside until the new scene has
  // been added, so a bundle whose scene cannot be built leaves the stored copy and version as they were.
  const bool replacing = openedPath != bundlePath;
  const std::string keptBundle = bundlePath + ".previous";
  const std::string keptVersion = versionPath + ".previous";
  const bool hadBundle = replacing && fs::exists(bundlePath, ec);
  const bool hadVersion = replacing && fs::exists(versionPath, ec);
  auto restore = [&] {
    std::error_code e;
    if (hadBundle) fs::rename(keptBundle, bundlePath, e);
    else fs::remove(bundlePath, e);
    if (hadVersion) fs::rename(keptVersion, versionPath, e);
    else fs::remove(versionPath, e);
  };
  if (replacing) {
    if (hadBundle) fs::rename(bundlePath, keptBundle, ec);
    if (!ec && hadVersion) fs::rename(versionPath, keptVersion, ec);
    if (!ec) fs::rename(openedPath, bundlePath, ec);
    if (ec) {
      Log::Error("AssetBundleManager: cannot save " + bundlePath + ": " + ec.message());
      fs::remove(openedPath, ec);
      restore();
      fail();
      co_return;
    }
    Log::Info("Save bundle version to: " + bundlePath);
    // The version is written only once its bundle is in place.
    if (!SaveDataToDeviceStorage(versionPath, receivedVersion)) {
      restore();
      fail();
      co_return;
    }
  }
  bool added = true;
  std::shared_ptr<bool> placed = std::make_shared<bool>(false);
  if (bundle->isStreamedSceneAssetBundle()) {
    Log::Info("Loading scene from bundle...");
    isLevelLoading = true;
    auto op = engine::SceneManager::LoadSceneAsync(levelName, engine::LoadSceneMode::Additive);
    placed = CompleteBeforeActivation(*op, completed);
    co_await engine::WaitFor(op);
    added = op->error.empty();  // the scene manager has logged why
  }
  if (replacing) {
    if (added) {
      fs::remove(keptBundle, ec);
      fs::remove(keptVersion, ec);
    } else {
      restore();
    }
  }
  if (added && !*placed && completed) completed();  // a bundle without scenes
  if (added) Log::Info("Loading scene complete. Unloading asset bundle...");
  bundle->Unload();
  isLevelLoading = false;
  if (!added) {
    fail();
    co_return;
  }
  EndLoad();
}

void AssetBundleManager::StopLoading() {
  if (isLevelLoading) return;
  ++stopCount_;
  if (download_) {
    download_->Abort();
    download_.reset();
    progressDownloadCallback = nullptr;
  }
  // An opening under way finishes by itself; with nobody holding its request the bundle it yields is closed.
  assetBundleRequest_.reset();
  progressDownloadCallback = nullptr;
  StopAllRoutines();
}

}  // namespace AssetBundles
