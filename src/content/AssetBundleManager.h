#pragma once
// The scenario bundle manager: fetches a scenario's bundle from the content server, keeps it on the
// device with a version file beside it, falls back to the stored copy when the server cannot be
// reached or has nothing newer, opens the bundle, adds its scene to the running scenes and closes
// the bundle again. One load at a time; the caller runs LoadLevelAsyncAdditive as its own routine
// and stops a running load with StopLoading() before starting the next.

#include "bundles/AssetBundle.h"
#include "engine/Component.h"
#include "engine/Routine.h"
#include "engine/RoutineScheduler.h"
#include "engine/TypeRegistry.h"
#include "net/WebRequest.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace engine {
struct AsyncOperation;
}

namespace AssetBundles {

class AssetBundleManager : public engine::Component {
 public:
  using ProgressCallback = std::function<void(float)>;
  using Callback = std::function<void()>;

  // The single manager; the first use creates the surviving object "AssetBundleManager" for it.
  static AssetBundleManager* Instance();
  static const std::string& BaseDownloadingURL() { return baseDownloadingURL; }
  static void SetBaseDownloadingURL(std::string url) { baseDownloadingURL = std::move(url); }
  // Bundle folder of the content server for this version and platform.
  static void SetSourceAssetBundleURL();

  static inline std::string baseDownloadingURL;
  static inline const std::string versionSuffix = ".version";

  engine::Routine LoadLevelAsyncAdditive(std::string assetBundleName, std::string levelName, ProgressCallback progressCallback,
                                         Callback completedCallback, Callback failedCallback, Callback foundLocalCallback);
  // Cancels the current load unless its scene is being added; calls no callback.
  void StopLoading();

  static std::string GetLocalBundleFolder();
  static std::string GetLocalBundlePath(const std::string& name);
  static std::string GetLocalBundleVersionPath(const std::string& name);
  static std::string GetServerBundlePath(const std::string& name);
  static std::string GetServerBundleVersionPath(const std::string& name);
  // Creates the file's folder, replaces the file atomically, then logs "Save bundle version to: " + path.
  static bool SaveDataToDeviceStorage(const std::string& filePath, std::string_view data);
  // A version text: trimmed, then a decimal number with a point; nullopt for anything else.
  static std::optional<float> ParseVersion(std::string_view text);

  // Inspection (tests).
  bool isLevelLoading = false;
  const std::shared_ptr<engine::WebRequest>& download() const { return download_; }
  const std::shared_ptr<engine::AssetBundleCreateRequest>& assetBundleRequest() const { return assetBundleRequest_; }
  engine::RoutineHandle loadingProcess;

  static void Reflect(engine::TypeBuilder<AssetBundleManager>& t);

 protected:
  void Awake() override;
  void OnDestroy() override;
  void Update() override;

 private:
  engine::Routine DeviceLoad(std::string bundleName, std::string levelName, ProgressCallback progress, Callback completed,
                             Callback failed, Callback foundLocal);
  engine::Routine EditorLoad(std::string levelName, Callback completed);
  // Hands the completed callback to the scene load, which calls it before the scene's objects wake;
  // the flag tells whether it was called.
  std::shared_ptr<bool> CompleteBeforeActivation(engine::AsyncOperation& op, Callback completed);
  void StartOpening(const std::string& path);
  void EndLoad();

  static inline engine::Ref<AssetBundleManager> instance_;
  std::shared_ptr<engine::WebRequest> download_;
  std::shared_ptr<engine::AssetBundleCreateRequest> assetBundleRequest_;
  ProgressCallback progressDownloadCallback;
  // Raised by every stop, so an outer routine still in its first wait starts nothing afterwards.
  unsigned stopCount_ = 0;
};

}  // namespace AssetBundles
