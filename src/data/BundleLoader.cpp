/*
 * Keeps one bundle's assets in a table by id, filled through AddAsset and read by typed getters
 * that cast to the wanted type. An id held under another type yields null, while an absent id gets
 * the substitute of its getter.
 */
#include "data/BundleLoader.h"

#include "engine/Log.h"

namespace Raziroradu::Modules::Utils::Loading {

void BundleLoader::AddAsset(const std::string& id, std::shared_ptr<engine::Asset> asset) {
  if (assets_.count(id)) {
    engine::Log::Warning("Asset: " + id + ", bundle: " + Name + " already in Dict");
    return;
  }
  assets_.emplace(id, std::move(asset));
}

std::shared_ptr<engine::Asset> BundleLoader::GetAsset(const std::string& id) const {
  const auto it = assets_.find(id);
  return it == assets_.end() ? nullptr : it->second;
}

std::shared_ptr<engine::Sprite> BundleLoader::GetTexture(const std::string& id) const {
  if (const auto it = assets_.find(id); it != assets_.end()) return std::dynamic_pointer_cast<engine::Sprite>(it->second);
  // The opened bundle is asked only for ids the table lacks. A texture found here is not added to
  // the table, so the next call asks again.
  if (Request && Request->assetBundle) {
    if (auto texture = std::dynamic_pointer_cast<engine::Sprite>(Request->assetBundle->LoadAsset(id, BundleAssetType::Texture))) {
      return texture;
    }
  }
  engine::Log::Error("Asset: " + id + " not found in bundle!");
  return std::make_shared<engine::Sprite>();
}

std::shared_ptr<engine::TextAsset> BundleLoader::GetTextFile(const std::string& id) const {
  if (const auto it = assets_.find(id); it != assets_.end()) return std::dynamic_pointer_cast<engine::TextAsset>(it->second);
  engine::Log::Error("Asset: " + id + " not found!");
  return std::make_shared<engine::TextAsset>();
}

std::shared_ptr<engine::AudioClip> BundleLoader::GetSoundFile(const std::string& id) const {
  if (const auto it = assets_.find(id); it != assets_.end()) return std::dynamic_pointer_cast<engine::AudioClip>(it->second);
  engine::Log::Error("Asset: " + id + " not found!");
  return nullptr;
}

void BundleLoader::UnloadAssets() {
  // Either pointer may be unset, when no download was given or it brought no bundle; the table is
  // emptied all the same.
  if (Request && Request->assetBundle) Request->assetBundle->Unload();
  assets_.clear();
}

}  // namespace Raziroradu::Modules::Utils::Loading
