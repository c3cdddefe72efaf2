#pragma once
// The one loading manager: loads asset loaders from the web, device files or the packaged assets as
// resumable routines, loads loader queues in order (fetching the following web loads ahead), keeps a
// registry of the loaders whose web loads succeeded, and adds a cache-breaking parameter to remote
// addresses.
//
//   auto loader = std::make_shared<AssetLoader>(url, "name");
//   loader->OnComplete.AddListener([](Loader& l) { use(l.TextResult()); });
//   co_await LoadingManager::Instance()->LoadAsset(loader);

#include "data/AssetLoader.h"
#include "data/BundleLoader.h"
#include "data/Loader.h"
#include "data/LoaderQueue.h"
#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/Routine.h"
#include "engine/TypeRegistry.h"
#include "net/WebClient.h"

#include <map>
#include <memory>
#include <string>

namespace Raziroradu::Modules::Utils::Loading {

class LoadingManager : public engine::Component {
 public:
  // The manager, set when it is created; null before.
  static LoadingManager* Instance() { return instance_.Get(); }

  // Append the cache-breaking parameter to remote addresses (a setting of the component).
  bool PreventCaching = true;
  // With PreventCaching on: a loader that knows the version of its content gets "?v=" + that version
  // instead of a random number, so a cache may keep it until a new version comes (a setting).
  bool CacheBreakByVersion = false;
  // How many web requests of a queue's loaders may be in flight at once while the queue still
  // delivers in order; 1 loads one loader after the other, and less counts as 1 (a setting).
  int MaxRequestsInFlight = 6;

  // A remote address (one holding "http://" or "https://") gets the parameter when caching
  // prevention is on and is loaded online; anything else is loaded locally.
  engine::Routine LoadAsset(std::shared_ptr<AssetLoader> loader);
  // Web load of the loader's path as it stands.
  engine::Routine LoadOnlineAsset(std::shared_ptr<AssetLoader> loader);
  // Web load of an address holding "://", else a direct read of a plain device path (not registered).
  engine::Routine LoadLocalAsset(std::shared_ptr<AssetLoader> loader);
  // Loads the queue's loaders in order: completion and error callbacks, the queue's error and progress
  // callbacks, then the next loader, with every result already there delivered in the same frame.
  // The web loads are sent ahead as routines of the manager, MaxRequestsInFlight of them in flight at
  // a time. Never stops early; ends without further callbacks once the queue is cleared.
  engine::Routine LoadQueue(std::shared_ptr<LoaderQueue> loaderQueue, bool shouldBreakOnError);

  void LoadAssetFromBundle(BundleLoader& bundleLoader, const std::string& assetName, BundleAssetType type);
  void LoadAllAssetsFromBundle(BundleLoader& bundleLoader);

  LoaderPtr GetLoader(const std::string& loaderName) const;
  void AddLoader(LoaderPtr loader);
  void RemoveLoader(const LoaderPtr& loader);
  void RemoveAllLoaders();
  // Stops the routines running on the manager itself (the per-loader loads that queues start).
  void StopLoading();

  // path + "?randid=" + a number from 0 to 64999 with at least four digits.
  static std::string AddRandomParameter(const std::string& path);
  // path + "?v=" + the version, percent-escaped as a query value.
  static std::string AddVersionParameter(const std::string& path, const std::string& version);

  const std::map<std::string, LoaderPtr>& loaders() const { return loaders_; }

  static void Reflect(engine::TypeBuilder<LoadingManager>& t);

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  // Error callback, or registration, results and completion callback, once the request is done.
  static void FinishWebLoad(engine::Ref<LoadingManager> self, const std::shared_ptr<AssetLoader>& loader,
                            const std::shared_ptr<engine::WebRequest>& request);
  engine::Routine WebLoad(std::shared_ptr<AssetLoader> loader);
  // The cache-breaking parameter this loader gets when it is loaded online.
  void AddCacheBreakingParameter(AssetLoader& loader) const;
  // Sends the loader's web request for a queue and waits until it is done; the queue delivers the
  // result. Stopped before that, it cancels the request and sets *stopped.
  engine::Routine FetchAhead(std::shared_ptr<AssetLoader> loader, std::shared_ptr<const engine::WebRequestGroup> group,
                             std::shared_ptr<bool> stopped);

  static inline engine::Ref<LoadingManager> instance_;
  std::map<std::string, LoaderPtr> loaders_;
  bool isInstance_ = false;
};

}  // namespace Raziroradu::Modules::Utils::Loading
