#include "data/LoadingManager.h"

#include "engine/Assets.h"
#include "engine/FieldCodec.h"
#include "engine/FileUtil.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/RoutineScheduler.h"
#include "engine/SceneManager.h"
#include "engine/SceneObject.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Raziroradu::Modules::Utils::Loading {

namespace {

bool IsRemote(const std::string& path) {
  return path.find("https://") != std::string::npos || path.find("http://") != std::string::npos;
}

// LoadAsset loads such a path by web request, so a queue may send it ahead of the loader's turn.
bool LoadsByWebRequest(const AssetLoader& loader) { return loader.Path.find("://") != std::string::npos; }

// A stopped fetch-ahead cancels its request, so nothing is received for a load nobody waits for.
struct FetchGuard {
  std::shared_ptr<engine::WebRequest> request;
  std::shared_ptr<bool> stopped;
  FetchGuard(std::shared_ptr<engine::WebRequest> r, std::shared_ptr<bool> s) : request(std::move(r)), stopped(std::move(s)) {}
  FetchGuard(const FetchGuard&) = delete;
  FetchGuard& operator=(const FetchGuard&) = delete;
  ~FetchGuard() {
    if (request->IsDone()) return;
    *stopped = true;
    request->Abort();
  }
};

// A queue's loaders sent ahead and not yet delivered. When the queue's load ends early (queue
// cleared, its caller stopped), the requests still in flight are cancelled.
class AheadLoads {
 public:
  struct Load {
    std::shared_ptr<AssetLoader> loader;
    std::shared_ptr<bool> stopped;
  };

  explicit AheadLoads(std::shared_ptr<LoaderQueue> queue) : queue_(std::move(queue)) {}
  AheadLoads(const AheadLoads&) = delete;
  AheadLoads& operator=(const AheadLoads&) = delete;
  ~AheadLoads() {
    for (const auto& [key, load] : loads_) {
      if (load.loader->Request && !load.loader->Request->IsDone()) load.loader->Request->Abort();
      queue_->SetFetchedAhead(*load.loader, false);
    }
  }

  void Add(std::shared_ptr<AssetLoader> loader, std::shared_ptr<bool> stopped) {
    queue_->SetFetchedAhead(*loader, true);
    const AssetLoader* key = loader.get();
    loads_[key] = {std::move(loader), std::move(stopped)};
  }
  // The entry of the loader, or null when it was not sent ahead.
  const Load* Find(const AssetLoader* loader) const {
    const auto it = loads_.find(loader);
    return it == loads_.end() ? nullptr : &it->second;
  }
  // The queue has reached the loader: it counts as done from now on.
  void Reach(const AssetLoader* loader) {
    if (loads_.erase(loader) != 0) queue_->SetFetchedAhead(*loader, false);
  }

 private:
  std::shared_ptr<LoaderQueue> queue_;
  std::unordered_map<const AssetLoader*, Load> loads_;
};

}  // namespace

void LoadingManager::Awake() {
  if (instance_ && instance_.Get() != this) {
    // The first manager stays the one in use.
    engine::SceneObject::Destroy(this);
    return;
  }
  isInstance_ = true;
  instance_ = engine::Ref<LoadingManager>(this);
  engine::SceneManager::DontDestroyOnLoad(&gameObject());
}

void LoadingManager::OnDestroy() {
  if (isInstance_ && instance_.Get() == this) instance_.Reset();
}

std::string LoadingManager::AddRandomParameter(const std::string& path) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%04d", engine::Random::Range(0, 65000));
  return path + "?randid=" + digits;
}

std::string LoadingManager::AddVersionParameter(const std::string& path, const std::string& version) {
  // A query value: everything but unreserved characters and ':' (a stamp stays readable) is escaped.
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out = path + "?v=";
  for (const char ch : version) {
    const auto c = static_cast<unsigned char>(ch);
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
        std::string_view("-._~:").find(ch) != std::string_view::npos) {
      out += ch;
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0x0F];
    }
  }
  return out;
}

void LoadingManager::AddCacheBreakingParameter(AssetLoader& loader) const {
  loader.Path = CacheBreakByVersion && !loader.Version.empty() ? AddVersionParameter(loader.Path, loader.Version)
                                                               : AddRandomParameter(loader.Path);
}

engine::Routine LoadingManager::LoadAsset(std::shared_ptr<AssetLoader> loader) {
  if (!loader) co_return;
  if (IsRemote(loader->Path) && PreventCaching) {
    AddCacheBreakingParameter(*loader);
    co_await LoadOnlineAsset(loader);
  } else {
    co_await LoadLocalAsset(loader);
  }
}

engine::Routine LoadingManager::LoadOnlineAsset(std::shared_ptr<AssetLoader> loader) {
  if (!loader) co_return;
  co_await WebLoad(loader);
}

engine::Routine LoadingManager::WebLoad(std::shared_ptr<AssetLoader> loader) {
  // The manager may be gone by the time the request is done; only the registration needs it.
  engine::Ref<LoadingManager> self(this);
  auto request = engine::WebRequest::Get(loader->Path);
  loader->Request = request;
  request->Send();
  // Named first: g++ 12 destroys a capturing lambda written inside a co_await expression too early.
  auto done = [request] { return request->IsDone(); };
  if (!request->IsDone()) co_await engine::WaitUntil(done);
  FinishWebLoad(self, loader, request);
}

void LoadingManager::FinishWebLoad(engine::Ref<LoadingManager> self, const std::shared_ptr<AssetLoader>& loader,
                                   const std::shared_ptr<engine::WebRequest>& request) {
  if (!request->Error().empty()) {
    loader->OnError.Invoke(*loader);
    return;
  }
  if (self) self->AddLoader(loader);
  loader->SetWebResult(request);
  loader->OnComplete.Invoke(*loader);
}

engine::Routine LoadingManager::LoadLocalAsset(std::shared_ptr<AssetLoader> loader) {
  if (!loader) co_return;
  if (loader->Path.find("://") != std::string::npos) {
    co_await WebLoad(loader);
    co_return;
  }
  // A plain device path: the request is made for the record but never sent.
  loader->Request = engine::WebRequest::Get(loader->Path);
  std::string text;
  std::string error;
  if (engine::ReadTextFile(loader->Path, text, &error)) {
    loader->SetTextResult(std::move(text));
    try {
      loader->OnComplete.Invoke(*loader);
      co_return;
    } catch (const std::exception& failure) {
      error = failure.what();
    }
  }
  loader->OnError.Invoke(*loader);
  engine::Log::Error("LoadingManager: " + error);
}

engine::Routine LoadingManager::FetchAhead(std::shared_ptr<AssetLoader> loader,
                                           std::shared_ptr<const engine::WebRequestGroup> group,
                                           std::shared_ptr<bool> stopped) {
  if (IsRemote(loader->Path) && PreventCaching) AddCacheBreakingParameter(*loader);
  auto request = engine::WebRequest::Get(loader->Path);
  loader->Request = request;
  request->Send(std::move(group));
  const FetchGuard guard(request, std::move(stopped));
  auto done = [request] { return request->IsDone(); };
  if (!request->IsDone()) co_await engine::WaitUntil(done);
}

engine::Routine LoadingManager::LoadQueue(std::shared_ptr<LoaderQueue> loaderQueue, bool /*shouldBreakOnError*/) {
  if (!loaderQueue) co_return;
  engine::Ref<LoadingManager> self(this);
  const std::vector<LoaderPtr> loaders = loaderQueue->Loaders();
  // Every web load is handed to the web client at once; the group keeps MaxRequestsInFlight of them
  // in flight and starts the next the moment one ends, between frames too.
  AheadLoads ahead(loaderQueue);
  const auto group = std::make_shared<const engine::WebRequestGroup>(static_cast<size_t>(std::max(1, MaxRequestsInFlight)));
  for (const auto& loader : loaders) {
    auto asset = std::dynamic_pointer_cast<AssetLoader>(loader);
    if (!self || !asset || !LoadsByWebRequest(*asset)) continue;
    auto stopped = std::make_shared<bool>(false);
    ahead.Add(asset, stopped);
    // Not started (an inactive manager): left to its turn.
    if (!self->StartRoutine(self->FetchAhead(asset, group, stopped))) ahead.Reach(asset.get());
  }
  for (size_t next = 0; next < loaders.size();) {
    if (loaderQueue->cleared()) co_return;
    const LoaderPtr& loader = loaders[next];
    if (auto asset = std::dynamic_pointer_cast<AssetLoader>(loader)) {
      if (const AheadLoads::Load* load = ahead.Find(asset.get())) {
        const std::shared_ptr<engine::WebRequest> request = asset->Request;
        if (!request->IsDone()) {
          co_await engine::NextFrame{};
          continue;
        }
        const bool stopped = *load->stopped;
        ahead.Reach(asset.get());
        // A load stopped by StopLoading never finishes; the queue goes on.
        if (!stopped) FinishWebLoad(self, asset, request);
      } else if (self) {
        // Not a web load (a plain device path): loaded at its turn.
        const engine::RoutineHandle handle = self->StartRoutine(self->LoadAsset(asset));
        auto ended = [handle] { return !engine::RoutineScheduler::Instance().IsRunning(handle); };
        if (!ended()) co_await engine::WaitUntil(ended);
      }
      if (loaderQueue->cleared()) co_return;
      if (asset->Request && !asset->Request->Error().empty()) loaderQueue->OnErrorQueue.Invoke(*loaderQueue);
    } else if (auto bundle = std::dynamic_pointer_cast<BundleLoader>(loader)) {
      if (bundle->Request && !bundle->Request->error.empty()) loaderQueue->OnErrorQueue.Invoke(*loaderQueue);
    }
    if (loaderQueue->cleared()) co_return;
    loaderQueue->OnProgressQueue.Invoke(*loaderQueue);
    ++next;
  }
  if (loaderQueue->cleared()) co_return;
  loaderQueue->OnCompleteQueue.Invoke(*loaderQueue);
}

void LoadingManager::LoadAssetFromBundle(BundleLoader& bundleLoader, const std::string& assetName, BundleAssetType type) {
  if (!bundleLoader.Request || !bundleLoader.Request->assetBundle) {
    engine::Log::Error("No bundle with name: " + bundleLoader.Name + " found!");
    return;
  }
  auto& bundle = *bundleLoader.Request->assetBundle;
  if (!bundle.Contains(assetName)) {
    engine::Log::Warning("The Asset: " + assetName + " was not found in " + bundleLoader.Name + " bundle!");
    return;
  }
  bundleLoader.AddAsset(assetName, bundle.LoadAsset(assetName, type));
  bundleLoader.OnAssetComplete.Invoke(bundleLoader, assetName);
}

void LoadingManager::LoadAllAssetsFromBundle(BundleLoader& bundleLoader) {
  if (!bundleLoader.Request || !bundleLoader.Request->assetBundle) {
    engine::Log::Error("No bundle with name: " + bundleLoader.Name + " found!");
    return;
  }
  auto& bundle = *bundleLoader.Request->assetBundle;
  for (const auto& name : bundle.GetAllAssetNames()) {
    bundleLoader.AddAsset(name, bundle.LoadAsset(name, BundleAssetType::Any));
  }
}

LoaderPtr LoadingManager::GetLoader(const std::string& loaderName) const {
  const auto it = loaders_.find(loaderName);
  if (it == loaders_.end()) {
    engine::Log::Warning("Loader not exists in dict: " + loaderName);
    return nullptr;
  }
  return it->second;
}

void LoadingManager::AddLoader(LoaderPtr loader) {
  if (!loader) return;
  if (const auto it = loaders_.find(loader->Name); it != loaders_.end()) {
    const LoaderPtr earlier = it->second;
    RemoveLoader(earlier);
  }
  const std::string name = loader->Name;
  loaders_[name] = std::move(loader);
}

void LoadingManager::RemoveLoader(const LoaderPtr& loader) {
  if (!loader) return;
  const auto it = loaders_.find(loader->Name);
  if (it == loaders_.end()) {
    engine::Log::Warning("RemoveLoader() - Loader not exists in dict: " + loader->Name);
    return;
  }
  if (auto* bundle = dynamic_cast<BundleLoader*>(loader.get())) bundle->UnloadAssets();
  loaders_.erase(it);
}

void LoadingManager::RemoveAllLoaders() {
  const auto copy = loaders_;
  for (const auto& [name, loader] : copy) RemoveLoader(loader);
  engine::AssetDatabase::Clear();
}

void LoadingManager::StopLoading() { StopAllRoutines(); }

void LoadingManager::Reflect(engine::TypeBuilder<LoadingManager>& t) {
  t.Field("PreventCaching", &LoadingManager::PreventCaching);
  t.Field("CacheBreakByVersion", &LoadingManager::CacheBreakByVersion);
  t.Field("MaxRequestsInFlight", &LoadingManager::MaxRequestsInFlight);
  t.Operation("StopLoading", &LoadingManager::StopLoading);
  t.Operation("RemoveAllLoaders", &LoadingManager::RemoveAllLoaders);
}

}  // namespace Raziroradu::Modules::Utils::Loading
