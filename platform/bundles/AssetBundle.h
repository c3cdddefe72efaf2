#pragma once
// An opened .pak3d bundle. Opening reads and checks the archive on a worker thread and unpacks the
// entries its bundle.json lists into a fresh folder of its own; the request is finished on the main
// thread by the frame loop. While open, the bundle's scenes are a scene source of the SceneManager
// (asked before the packaged scenes), with asset paths relative to the unpacked folder.
//
//   auto request = engine::AssetBundle::LoadFromFileAsync(path);
//   co_await engine::WaitFor(request);
//   if (request->assetBundle) { ... SceneManager::LoadSceneAsync("Farm", LoadSceneMode::Additive) ... }
//   request->assetBundle->Unload();  // what was loaded from it stays
//
// A bundle nobody holds any more is closed the same way.

#include "bundles/BundleManifest.h"
#include "engine/Routine.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

// Caps that an archive must keep, by the sizes it declares and by the bytes it really holds.
struct BundleLimits {
  std::uint64_t maxEntryBytes = std::uint64_t{256} << 20;
  std::uint64_t maxTotalBytes = std::uint64_t{1} << 30;
  std::uint64_t maxEntries = 4096;
  std::uint64_t maxManifestBytes = std::uint64_t{1} << 20;
};

class AssetBundle;

// The asynchronous opening of a bundle file. Its fields change only on the main thread, in the frame
// loop's web-results phase.
struct AssetBundleCreateRequest {
  std::string path;
  bool isDone = false;
  float progress = 0.0f;        // share of the declared bytes unpacked so far
  std::string error;            // one line naming the file; empty on success
  std::shared_ptr<AssetBundle> assetBundle;  // null when the opening failed
};

class AssetBundle {
 public:
  ~AssetBundle();
  AssetBundle(const AssetBundle&) = delete;
  AssetBundle& operator=(const AssetBundle&) = delete;

  // Starts opening the file; never fails at once (a failure arrives in the request).
  static std::shared_ptr<AssetBundleCreateRequest> LoadFromFileAsync(const std::string& path, BundleLimits limits = {});
  // The same on the calling thread (tools); null with error set on failure.
  static std::shared_ptr<AssetBundle> LoadFromFile(const std::string& path, std::string& error, BundleLimits limits = {});

  // Folder below which every opened bundle gets a folder of its own (default: the system's temporary
  // folder + "/catalive-bundles").
  static void SetUnpackRoot(std::string folder);
  static std::string UnpackRoot();
  // Main thread: blocks until every opening under way has finished and completes their requests.
  static void FinishPending();
  static std::size_t PendingCount();
  // Main thread: blocks until every opening under way has finished on its worker; their requests are
  // completed by the frame loop as usual (a run under a manual clock, so an opening takes one frame).
  static void WaitForOpenings();

  const std::string& name() const { return manifest_.name; }
  const std::string& path() const { return path_; }
  const std::string& folder() const { return folder_; }
  const BundleManifest& manifest() const { return manifest_; }
  bool isOpen() const { return open_; }

  // Scene names ("Farm" for "scenes/Farm.scene.json"), in the manifest's order.
  std::vector<std::string> GetAllScenePaths() const;
  bool isStreamedSceneAssetBundle() const { return !manifest_.scenes.empty(); }
  bool HasScene(const std::string& sceneName) const;
  std::vector<std::string> GetAllAssetNames() const { return manifest_.assets; }
  bool Contains(const std::string& assetPath) const;
  // The unpacked file of a listed entry; empty when the bundle does not hold it or is closed.
  std::string EntryFilePath(const std::string& entry) const;

  // Closes the bundle: its scenes are no longer offered and its unpacked files are removed. Scenes,
  // objects and assets already loaded from it stay. A second call does nothing. While a scene added from
  // the bundle is still loaded, its unpacked files stay until that scene is unloaded (it may still read
  // them: templates copied at run time, models and sounds of objects switched on later); they go at the
  // first frame after.
  void Unload();
  // Closed bundles whose files wait for their scenes to be unloaded.
  static std::size_t LingeringCount();

 private:
  AssetBundle() = default;
  static std::shared_ptr<AssetBundle> Publish(std::string path, std::string folder, BundleManifest manifest);
  // Completes finished openings (waiting for the unfinished ones when told to).
  static void Poll(bool wait);

  std::string path_;
  std::string folder_;
  BundleManifest manifest_;
  bool open_ = false;
  int providerId_ = 0;
};

// Waits until a bundle opening has finished.
WaitUntil WaitFor(std::shared_ptr<AssetBundleCreateRequest> request);

}  // namespace engine
