#pragma once
// A group of loaders fetched one after the other by LoadingManager::LoadQueue, with callbacks after
// each loader, after each failed one and once at the end. Loaders are kept by name in appending order.

#include "data/Loader.h"
#include "engine/Event.h"

#include <memory>
#include <string>
#include <vector>

namespace Raziroradu::Modules::Utils::Loading {

class LoaderQueue {
 public:
  engine::Event<LoaderQueue&> OnCompleteQueue;
  engine::Event<LoaderQueue&> OnProgressQueue;
  engine::Event<LoaderQueue&> OnErrorQueue;

  // Adds at the end; a name already in the queue is refused with "Duplicate key in dict of LoaderQueue".
  bool Append(LoaderPtr loader);
  // Share of loaders whose request exists and is done, 0 to 1; 0 for an empty queue.
  float GetProgress() const;
  // Unloads the bundle loaders' assets and drops every loader; the queue takes no further loaders.
  void Clear();

  // The loaders in appending order.
  const std::vector<LoaderPtr>& Loaders() const { return loaders_; }
  LoaderPtr Find(const std::string& name) const;
  bool cleared() const { return cleared_; }

 private:
  std::vector<LoaderPtr> loaders_;
  bool cleared_ = false;
};

}  // namespace Raziroradu::Modules::Utils::Loading
