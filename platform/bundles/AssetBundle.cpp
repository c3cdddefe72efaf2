/*
 * Unpacks an archive into a folder of its own and offers its scenes to the SceneManager until the
 * bundle is unloaded. LoadFromFile does this on the calling thread; LoadFromFileAsync gives the
 * unpacking to a worker thread, and Poll, run as a frame step, joins it, publishes the bundle and
 * fills in the request. The Registry lists the openings under way and the folders of closed
 * bundles whose scenes are still loaded. A worker reports only through its own Job, whose finished
 * flag hands the results to the main thread.
 */
#include "bundles/AssetBundle.h"

#include "bundles/detail/BundleReader.h"
#include "engine/Assets.h"
#include "engine/Engine.h"
#include "engine/FileUtil.h"
#include "engine/Scene.h"
#include "engine/SceneManager.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <thread>

namespace engine {
namespace {

namespace fs = std::filesystem;

// Once a worker runs, it owns ok, manifest and error until it sets finished. The request is weak,
// so a caller may drop it, which does not cancel the unpacking.
struct Job {
  std::string path;
  std::string folder;
  BundleLimits limits;
  detail::UnpackProgress progress;
  std::atomic<bool> finished{false};
  bool ok = false;
  BundleManifest manifest;
  std::string error;
  std::weak_ptr<AssetBundleCreateRequest> request;
  std::thread thread;
};

// A closed bundle's unpacked files, kept while a scene added from it is still loaded: that scene reads
// them later (templates copied at run time, models and sounds of objects switched on later).
struct Lingering {
  std::string folder;
  std::vector<std::string> scenes;
};

struct Registry {
  std::string unpackRoot;
  std::vector<std::shared_ptr<Job>> jobs;  // main thread only
  std::vector<Lingering> lingering;        // main thread only
  bool stepAdded = false;
  bool lingerStepAdded = false;
  ~Registry() {
    // Joins first: destroying a joinable std::thread ends the program, and a worker still running
    // could write into the folder being removed.
    for (auto& job : jobs) {
      if (job->thread.joinable()) job->thread.join();
      std::error_code ec;
      fs::remove_all(job->folder, ec);
    }
    for (auto& l : lingering) {
      std::error_code ec;
      fs::remove_all(l.folder, ec);
    }
  }
};

Registry& R() {
  static Registry registry;
  return registry;
}

// A fresh, empty folder of its own below the unpack root.
bool MakeUnpackFolder(std::string& folder, std::string& error) {
  const std::string root = AssetBundle::UnpackRoot();
  std::error_code ec;
  fs::create_directories(root, ec);
  std::string pattern = (fs::path(root) / ("open-" + std::to_string(::getpid()) + "-XXXXXX")).string();
  // mkdtemp replaces the six X in place and creates the folder, so openings in the same process
  // still get separate ones. A failed create_directories shows up here too.
  if (!::mkdtemp(pattern.data())) {
    error = "AssetBundle::LoadFromFile(): cannot create a folder below " + root;
    return false;
  }
  folder = pattern;
  return true;
}

void RemoveFolder(const std::string& folder) {
  std::error_code ec;
  if (!folder.empty()) fs::remove_all(folder, ec);
}

void CompleteJob(Job& job, const std::shared_ptr<AssetBundle>& bundle) {
  auto request = job.request.lock();
  if (!request) return;  // nobody waits: the bundle (if any) closes as it goes
  request->progress = 1.0f;
  request->error = job.error;
  request->assetBundle = bundle;
  request->isDone = true;
}

}  // namespace

std::shared_ptr<AssetBundle> AssetBundle::Publish(std::string path, std::string folder, BundleManifest manifest) {
  std::shared_ptr<AssetBundle> bundle(new AssetBundle());
  bundle->path_ = std::move(path);
  bundle->folder_ = std::move(folder);
  bundle->manifest_ = std::move(manifest);
  bundle->open_ = true;
  // The provider holds a weak pointer because a shared one would keep the bundle alive through its
  // own registration, and dropping the last outside reference would not run the destructor that
  // closes it.
  std::weak_ptr<AssetBundle> weak = bundle;
  bundle->providerId_ = SceneManager::AddSourceProvider([weak](const std::string& name) -> std::optional<SceneSource> {
    auto self = weak.lock();
    if (!self || !self->open_) return std::nullopt;
    for (const auto& scene : self->manifest_.scenes) {
      if (BundleManifest::SceneNameOf(scene) != name) continue;
      SceneSource source;
      source.path = self->path_ + ":" + scene;
      source.assetRoot = self->folder_;
      if (!ReadTextFile((fs::path(self->folder_) / scene).string(), source.text)) return std::nullopt;
      return source;
    }
    return std::nullopt;
  });
  return bundle;
}

AssetBundle::~AssetBundle() { Unload(); }

namespace {

// Compares names only, so a loaded scene of the same name from another source also counts. An
// empty list gives false, so a bundle without scenes loses its folder at once in Unload.
bool AnyLoaded(const std::vector<std::string>& names) {
  for (Scene* scene : SceneManager::LoadedScenes()) {
    if (std::find(names.begin(), names.end(), scene->name()) != names.end()) return true;
  }
  return false;
}

void DropFolder(const std::string& folder) {
  AssetDatabase::Forget(folder);
  RemoveFolder(folder);
}

}  // namespace

void AssetBundle::Unload() {
  if (!open_) return;
  // Cleared first so that the destructor's own Unload does nothing after an explicit one.
  open_ = false;
  SceneManager::RemoveSourceProvider(providerId_);
  const std::vector<std::string> scenes = GetAllScenePaths();
  if (!AnyLoaded(scenes)) {
    DropFolder(folder_);
    return;
  }
  Registry& r = R();
  r.lingering.push_back({folder_, scenes});
  // One step serves all lingering bundles; the flag keeps later Unload calls from adding it again.
  if (!r.lingerStepAdded) {
    r.lingerStepAdded = true;
    Engine::AddFacilityStep(FramePhase::WebResults, [] {
      auto& list = R().lingering;
      for (auto it = list.begin(); it != list.end();) {
        if (AnyLoaded(it->scenes)) {
          ++it;
        } else {
          DropFolder(it->folder);
          it = list.erase(it);
        }
      }
    });
  }
}

std::size_t AssetBundle::LingeringCount() { return R().lingering.size(); }

std::vector<std::string> AssetBundle::GetAllScenePaths() const {
  std::vector<std::string> names;
  for (const auto& scene : manifest_.scenes) names.push_back(BundleManifest::SceneNameOf(scene));
  return names;
}

bool AssetBundle::HasScene(const std::string& sceneName) const {
  const auto names = GetAllScenePaths();
  return std::find(names.begin(), names.end(), sceneName) != names.end();
}

bool AssetBundle::Contains(const std::string& assetPath) const {
  return std::find(manifest_.assets.begin(), manifest_.assets.end(), assetPath) != manifest_.assets.end() ||
         std::find(manifest_.scenes.begin(), manifest_.scenes.end(), assetPath) != manifest_.scenes.end();
}

std::string AssetBundle::EntryFilePath(const std::string& entry) const {
  if (!open_ || !Contains(entry)) return {};
  return (fs::path(folder_) / entry).string();
}

void AssetBundle::SetUnpackRoot(std::string folder) { R().unpackRoot = std::move(folder); }

std::string AssetBundle::UnpackRoot() {
  // A root set to an empty string counts as unset. Changing it affects later openings only, since
  // each bundle keeps its own full folder path.
  if (!R().unpackRoot.empty()) return R().unpackRoot;
  std::error_code ec;
  const fs::path temp = fs::temp_directory_path(ec);
  return ((ec ? fs::path("/tmp") : temp) / "catalive-bundles").string();
}

std::shared_ptr<AssetBundle> AssetBundle::LoadFromFile(const std::string& path, std::string& error, BundleLimits limits) {
  std::string folder;
  if (!MakeUnpackFolder(folder, error)) return nullptr;
  BundleManifest manifest;
  if (!detail::UnpackBundle(path, folder, limits, manifest, error, nullptr)) {
    RemoveFolder(folder);
    return nullptr;
  }
  return Publish(path, std::move(folder), std::move(manifest));
}

std::shared_ptr<AssetBundleCreateRequest> AssetBundle::LoadFromFileAsync(const std::string& path, BundleLimits limits) {
  auto request = std::make_shared<AssetBundleCreateRequest>();
  request->path = path;
  auto job = std::make_shared<Job>();
  job->path = path;
  job->limits = limits;
  job->request = request;
  Registry& r = R();
  if (!r.stepAdded) {
    r.stepAdded = true;
    Engine::AddFacilityStep(FramePhase::WebResults, [] { Poll(false); });
  }
  if (!MakeUnpackFolder(job->folder, job->error)) {
    // No worker was started; marking the job finished lets the next Poll deliver the error through
    // the request like any other failure.
    job->finished = true;
  } else {
    job->thread = std::thread([job] {
      job->ok = detail::UnpackBundle(job->path, job->folder, job->limits, job->manifest, job->error, &job->progress);
      if (!job->ok) RemoveFolder(job->folder);
      // Stored last: the atomic write makes ok, manifest and error visible to the main thread once
      // Poll reads true.
      job->finished = true;
    });
  }
  r.jobs.push_back(job);
  return request;
}

void AssetBundle::FinishPending() { Poll(true); }

std::size_t AssetBundle::PendingCount() { return R().jobs.size(); }

void AssetBundle::WaitForOpenings() {
  for (auto& job : R().jobs) {
    // Joined jobs stay in the list, so PendingCount does not fall until Poll completes them.
    if (job->thread.joinable()) job->thread.join();
  }
}

void AssetBundle::Poll(bool wait) {
  auto& jobs = R().jobs;
  // Completing a request may start another opening; those wait for the next pass.
  std::vector<std::shared_ptr<Job>> current = jobs;
  for (auto& job : current) {
    if (wait && job->thread.joinable()) job->thread.join();
    if (!job->finished) {
      if (auto request = job->request.lock()) {
        // A total of 0 gives progress 0. With 150 of 200 bytes done the share is 0.75; 200 of 200
        // before finished is set gives 1 and is capped at 0.99, leaving 1 for CompleteJob.
        const auto total = job->progress.total.load();
        request->progress = total ? static_cast<float>(static_cast<double>(job->progress.done.load()) / static_cast<double>(total)) : 0.0f;
        request->progress = std::min(request->progress, 0.99f);
      }
      continue;
    }
    if (job->thread.joinable()) job->thread.join();
    jobs.erase(std::remove(jobs.begin(), jobs.end(), job), jobs.end());
    std::shared_ptr<AssetBundle> bundle;
    if (job->ok) bundle = AssetBundle::Publish(job->path, job->folder, std::move(job->manifest));
    CompleteJob(*job, bundle);
  }
}

// The condition shares ownership of the request, so Poll can still lock it when the caller keeps
// no other reference. The request must not be null, as the condition dereferences it.
WaitUntil WaitFor(std::shared_ptr<AssetBundleCreateRequest> request) {
  return WaitUntil([request = std::move(request)] { return request->isDone; });
}

}  // namespace engine
