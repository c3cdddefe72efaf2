#pragma once
// A loader for content already held in an opened asset bundle: the caller sets the download object,
// and the loading manager takes assets out of its bundle into the loader's asset table.

#include "data/Loader.h"
#include "engine/Assets.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Raziroradu::Modules::Utils::Loading {

enum class BundleAssetType { Any, Texture, TextAsset, AudioClip };

// What the loader framework needs of an opened asset bundle.
class LoaderAssetBundle {
 public:
  virtual ~LoaderAssetBundle() = default;
  virtual bool Contains(const std::string& assetName) const = 0;
  // Every asset's name, in the bundle's order.
  virtual std::vector<std::string> GetAllAssetNames() const = 0;
  // The asset loaded as that type, or null when the bundle has none of that name and type.
  virtual std::shared_ptr<engine::Asset> LoadAsset(const std::string& assetName, BundleAssetType type) = 0;
  // Unloads the bundle together with every object loaded from it.
  virtual void Unload() = 0;
};

// The download of a bundle, made and started by the caller.
struct BundleDownload {
  bool isDone = false;
  std::string error;
  std::shared_ptr<LoaderAssetBundle> assetBundle;
};

class BundleLoader : public Loader {
 public:
  BundleLoader(std::string path, std::string name) : Loader(std::move(name)), Path(std::move(path)) {}

  std::string Path;
  std::shared_ptr<BundleDownload> Request;

  // Keeps the first asset of an id (with a warning for a second one).
  void AddAsset(const std::string& id, std::shared_ptr<engine::Asset> asset);
  std::shared_ptr<engine::Asset> GetAsset(const std::string& id) const;
  // Textures stand as sprites in this engine; a missing one yields a new empty sprite.
  std::shared_ptr<engine::Sprite> GetTexture(const std::string& id) const;
  // A missing text asset yields a new empty one.
  std::shared_ptr<engine::TextAsset> GetTextFile(const std::string& id) const;
  std::shared_ptr<engine::AudioClip> GetSoundFile(const std::string& id) const;
  void UnloadAssets();

  const std::map<std::string, std::shared_ptr<engine::Asset>>& assets() const { return assets_; }

 private:
  std::map<std::string, std::shared_ptr<engine::Asset>> assets_;
};

}  // namespace Raziroradu::Modules::Utils::Loading
