#pragma once
// A group of loaders loaded in order by LoadingManager::LoadQueue, with callbacks after each loader,
// after each failed one and once at the end. Loaders are kept by name in appending order. The manager
// may fetch the following loaders ahead; they count as done only once the queue has reached them.

#include "data/Loader.h"
#include "engine/Event.h"

#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

namespace Raziroradu::Modules::Utils::Loading {

class LoaderQueue {
 public:
  engine::Event<LoaderQueue&> OnCompleteQueue;
  engine::Event<LoaderQueue&> OnProgressQueue;
  engine::Event<LoaderQueue&> OnErrorQueue;

  // Adds at the end; a name already in the queue is refused with "Duplicate key in dict of LoaderQueue".
  bool Append(LoaderPtr loader);
  // Share of loaders whose request exists and is done, 0 to 1; 0 for an empty queue. A loader fetched
  // ahead counts once the queue has reached it, so progress follows the queue's order.
  float GetProgress() const;
  // Cancels the web loads still in flight, unloads the bundle loaders' assets and drops every loader;
  // the queue takes no further loaders, and a LoadQueue running on it ends without further callbacks.
  void Clear();

  // Marks a loader whose request was sent ahead of the queue's turn (true) or reached (false); used by
  // the manager while it loads the queue.
  void SetFetchedAhead(const Loader& loader, bool ahead);

  // The loaders in appending order.
  const std::vector<LoaderPtr>& Loaders() const { return loaders_; }
  LoaderPtr Find(const std::string& name) const;
  bool cleared() const { return cleared_; }

 private:
  std::vector<LoaderPtr> loaders_;
  // Loaders whose request was started ahead of the queue's turn and not yet delivered.
  std::unordered_set<const Loader*> fetchedAhead_;
  bool cleared_ = false;
};

}  // namespace Raziroradu::Modules::Utils::Loading
