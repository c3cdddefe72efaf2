#include "render/ModelRenderer.h"

#include "engine/Assets.h"
#include "engine/FieldCodec.h"

#include <filesystem>
#include <system_error>
#include "engine/Log.h"
#include "render/GltfModel.h"

#include <filesystem>
#include <map>
#include <memory>

namespace render {
namespace {

// Every renderer of one bundle model shares one copy, read once while the bundle is open; the copy goes
// with the last renderer holding it.
std::shared_ptr<const GltfModel> KeepBundleModel(const std::string& fullPath) {
  static std::map<std::string, std::weak_ptr<const GltfModel>> kept;
  if (auto known = kept[fullPath].lock()) return known;
  auto model = std::make_shared<GltfModel>();
  std::string error;
  if (!GltfModel::Load(fullPath, *model, error)) return nullptr;  // Awake reports it
  kept[fullPath] = model;
  return model;
}

}  // namespace
}  // namespace render

namespace engine {

bool FieldCodec<render::ModelPath>::Read(const nlohmann::json& v, render::ModelPath& out, LoadContext& ctx) {
  std::string path;
  if (!FieldCodec<std::string>::Read(v, path, ctx)) return false;
  // A bundle's scene gets its model inside the bundle when the bundle has that file; otherwise (and in
  // packaged scenes) the name stays relative to the packaged assets, where the shared primitives are.
  out.path = path;
  out.inBundle = false;
  out.kept.reset();
  if (!ctx.assetRoot.empty() && !path.empty()) {
    const std::string inside = AssetDatabase::Resolve(path, ctx.assetRoot);
    std::error_code ec;
    if (std::filesystem::is_regular_file(inside, ec)) {
      out.path = inside;
      out.inBundle = true;
      out.kept = render::KeepBundleModel(inside);
    }
  }
  return true;
}

}  // namespace engine

namespace render {
namespace {

// The hierarchy and animations of each model file, read once (without images or meshes) and read again
// when the file changes.
std::shared_ptr<const GltfModel> RigOf(const std::string& fullPath, std::string& error) {
  struct Entry {
    std::filesystem::file_time_type time;
    std::uintmax_t size = 0;
    std::shared_ptr<const GltfModel> rig;
  };
  static std::map<std::string, Entry> rigs;
  std::error_code ec;
  const auto time = std::filesystem::last_write_time(fullPath, ec);
  const auto size = ec ? 0 : std::filesystem::file_size(fullPath, ec);
  if (auto it = rigs.find(fullPath); it != rigs.end() && !ec && it->second.time == time && it->second.size == size)
    return it->second.rig;
  auto rig = std::make_shared<GltfModel>();
  if (!GltfModel::Load(fullPath, *rig, error, GltfModel::Parts::Rig)) return nullptr;
  if (!ec) rigs[fullPath] = {time, size, rig};
  return rig;
}

}  // namespace

void ModelRenderer::Awake() {
  if (model.empty()) return;
  std::string error;
  std::shared_ptr<const GltfModel> full = model.inBundle ? model.kept : nullptr;
  if (model.inBundle && !full) {
    // Not read with its scene (set by code, or unreadable then): the bundle may still be open.
    auto read = std::make_shared<GltfModel>();
    if (GltfModel::Load(engine::AssetDatabase::Resolve(model, ""), *read, error)) full = std::move(read);
    if (!full) {
      engine::Log::Warning("ModelRenderer on '" + gameObject().name() + "': " + error);
      return;
    }
  }
  const auto rig = full ? full : RigOf(engine::AssetDatabase::Resolve(model, ""), error);
  if (!rig) {
    engine::Log::Warning("ModelRenderer on '" + gameObject().name() + "': " + error);
    return;
  }
  nodes_.clear();
  for (const ModelNode& node : rig->nodes) {
    engine::SceneObject* parent = node.parent < 0 ? &gameObject() : nodes_[static_cast<size_t>(node.parent)].Get();
    engine::SceneObject* o = engine::SceneObject::Create(node.name, parent);
    o->layer = gameObject().layer;
    o->transform().localPosition = node.position;
    o->transform().localRotation = node.rotation;
    o->transform().localScale = node.scale;
    nodes_.emplace_back(o);
  }
  kept_ = full;
  builtFor_ = model;
}

void ModelRenderer::Reflect(engine::TypeBuilder<ModelRenderer>& t) {
  t.Field("model", &ModelRenderer::model)
      .Field("color", &ModelRenderer::color)
      .Field("emission", &ModelRenderer::emission)
      .Field("castShadows", &ModelRenderer::castShadows);
}

void RegisterModelAnimations() {
  auto read = [](const std::string& fullPath, const std::string& clip, std::string& error) -> std::shared_ptr<engine::AnimationClip> {
    const auto rig = RigOf(fullPath, error);
    if (!rig) return nullptr;
    const ModelAnimation* animation = rig->FindAnimation(clip);
    if (!animation) {
      error = fullPath + " has no animation '" + clip + "'";
      return nullptr;
    }
    return animation->clip;
  };
  engine::AnimationClip::RegisterEmbeddedReader(".glb", read);
  engine::AnimationClip::RegisterEmbeddedReader(".gltf", read);
}

}  // namespace render
