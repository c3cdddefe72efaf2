/*
 * Keeps loaders in order under unique names, reports how far their requests have come and cancels
 * them on request. LoadingManager walks its own copy of the list and marks requests sent early
 * through SetFetchedAhead; clearing is final, and the cleared flag is what stops that walk.
 */
#include "data/LoaderQueue.h"

#include "data/AssetLoader.h"
#include "data/BundleLoader.h"
#include "engine/Log.h"

namespace Raziroradu::Modules::Utils::Loading {

bool LoaderQueue::Append(LoaderPtr loader) {
  if (!loader) return false;
  if (cleared_) {
    engine::Log::Error("LoaderQueue::Append(): the queue was cleared; " + loader->Name + " is not added");
    return false;
  }
  if (Find(loader->Name)) {
    engine::Log::Error("Duplicate key in dict of LoaderQueue");
    return false;
  }
  loaders_.push_back(std::move(loader));
  return true;
}

LoaderPtr LoaderQueue::Find(const std::string& name) const {
  for (const auto& loader : loaders_) {
    if (loader->Name == name) return loader;
  }
  return nullptr;
}

// Marks are keyed by the loader's address; removing one that is absent does nothing, so a late
// unmark after Clear is harmless.
void LoaderQueue::SetFetchedAhead(const Loader& loader, bool ahead) {
  if (ahead) {
    fetchedAhead_.insert(&loader);
  } else {
    fetchedAhead_.erase(&loader);
  }
}

float LoaderQueue::GetProgress() const {
  if (loaders_.empty()) return 0.0f;
  size_t done = 0;
  for (const auto& loader : loaders_) {
    if (const auto* asset = dynamic_cast<const AssetLoader*>(loader.get())) {
      // With four loaders, two finished and one of those still marked as fetched ahead, the result
      // is 1 / 4 = 0.25.
      if (asset->Request && asset->Request->IsDone() && !fetchedAhead_.contains(asset)) ++done;
    } else if (const auto* bundle = dynamic_cast<const BundleLoader*>(loader.get())) {
      if (bundle->Request && bundle->Request->isDone) ++done;
    }
  }
  return static_cast<float>(done) / static_cast<float>(loaders_.size());
}

void LoaderQueue::Clear() {
  for (const auto& loader : loaders_) {
    if (auto* asset = dynamic_cast<AssetLoader*>(loader.get())) {
      // Only a request that was sent and is still running is aborted.
      if (asset->Request && asset->Request->IsSent() && !asset->Request->IsDone()) asset->Request->Abort();
    } else if (auto* bundle = dynamic_cast<BundleLoader*>(loader.get())) {
      bundle->UnloadAssets();
    }
  }
  // The marks are raw pointers, so they go together with the loaders they point to.
  fetchedAhead_.clear();
  loaders_.clear();
  loaders_.shrink_to_fit();
  cleared_ = true;
}

}  // namespace Raziroradu::Modules::Utils::Loading
