#include "data/LoadingManager.h"

#include "engine/Assets.h"
#include "engine/FieldCodec.h"
#include "engine/FileUtil.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/RoutineScheduler.h"
#include "engine/SceneManager.h"
#include "engine/SceneObject.h"

#include <cstdio>
#include <exception>
#include <vector>

namespace Raziroradu::Modules::Utils::Loading {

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

engine::Routine LoadingManager::LoadAsset(std::shared_ptr<AssetLoader> loader) {
  if (!loader) co_return;
  const bool remote =
      loader->Path.find("https://") != std::string::npos || loader->Path.find("http://") != std::string::npos;
  if (remote && PreventCaching) {
    loader->Path = AddRandomParameter(loader->Path);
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

engine::Routine LoadingManager::LoadQueue(std::shared_ptr<LoaderQueue> loaderQueue, bool /*shouldBreakOnError*/) {
  if (!loaderQueue) co_return;
  engine::Ref<LoadingManager> self(this);
  const std::vector<LoaderPtr> loaders = loaderQueue->Loaders();
  for (const auto& loader : loaders) {
    if (auto asset = std::dynamic_pointer_cast<AssetLoader>(loader)) {
      if (self) {
        const engine::RoutineHandle handle = self->StartRoutine(self->LoadAsset(asset));
        auto ended = [handle] { return !engine::RoutineScheduler::Instance().IsRunning(handle); };
        if (!ended()) co_await engine::WaitUntil(ended);
      }
      if (asset->Request && !asset->Request->Error().empty()) loaderQueue->OnErrorQueue.Invoke(*loaderQueue);
    } else if (auto bundle = std::dynamic_pointer_cast<BundleLoader>(loader)) {
      if (bundle->Request && !bundle->Request->error.empty()) loaderQueue->OnErrorQueue.Invoke(*loaderQueue);
    }
    loaderQueue->OnProgressQueue.Invoke(*loaderQueue);
  }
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
  t.Operation("StopLoading", &LoadingManager::StopLoading);
  t.Operation("RemoveAllLoaders", &LoadingManager::RemoveAllLoaders);
}

}  // namespace Raziroradu::Modules::Utils::Loading
