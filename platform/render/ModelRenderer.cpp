#include "render/ModelRenderer.h"

#include "engine/Assets.h"
#include "engine/FieldCodec.h"
#include "engine/Log.h"
#include "render/GltfModel.h"

#include <filesystem>
#include <map>
#include <memory>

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
  const auto rig = RigOf(engine::AssetDatabase::Resolve(model, ""), error);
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
