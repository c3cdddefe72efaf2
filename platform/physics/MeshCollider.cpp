/*
 * Fills a mesh collider's triangle lists, either from code or by flattening a glTF model into one
 * vertex list and one index list. Both paths raise the revision, which the world compares on each
 * sync to decide whether to rebuild the shape. The world also calls LoadModelMesh whenever it
 * builds that shape, so a repeated call returns early.
 */
#include "physics/MeshCollider.h"

#include "engine/Assets.h"
#include "engine/FieldCodec.h"
#include "engine/SceneObject.h"
#include "render/GltfModel.h"
#include "render/ModelRenderer.h"

namespace physics {

void MeshCollider::SetMesh(std::vector<glm::vec3> vertices, std::vector<uint32_t> indices) {
  vertices_ = std::move(vertices);
  indices_ = std::move(indices);
  loadedModel_ = "(code)";
  ++revision_;
}

void MeshCollider::Awake() {
  // A bundle's files go when it closes; read its model now (errors are reported when the shape is built).
  const render::ModelRenderer* renderer = gameObject().GetComponent<render::ModelRenderer>();
  if (model.inBundle || (model.empty() && renderer && renderer->model.inBundle)) {
    std::string error;
    LoadModelMesh(error);
  }
}

bool MeshCollider::LoadModelMesh(std::string& error) {
  std::string name = model;
  if (name.empty()) {
    if (auto* renderer = gameObject().GetComponent<render::ModelRenderer>()) name = renderer->model;
  }
  if (name.empty()) {
    if (!vertices_.empty()) return true;  // set in code
    error = "no mesh: neither a model nor a ModelRenderer's model is set";
    return false;
  }
  // Compared by name only: a file that changes under the same name is not read again.
  if (name == loadedModel_) return true;
  render::GltfModel gltf;
  if (!render::GltfModel::Load(engine::AssetDatabase::Resolve(name, ""), gltf, error)) return false;
  std::vector<glm::vec3> vertices;
  std::vector<uint32_t> indices;
  for (const render::ModelPart& part : gltf.parts) {
    if (part.mesh < 0 || static_cast<size_t>(part.mesh) >= gltf.meshes.size()) continue;
    const render::MeshData& mesh = gltf.meshes[static_cast<size_t>(part.mesh)];
    // A part's indices count from its own first vertex; with 4 vertices gathered before it, its
    // index 2 becomes 6.
    const auto base = static_cast<uint32_t>(vertices.size());
    for (const render::MeshVertex& v : mesh.vertices) vertices.push_back(glm::vec3(part.matrix * glm::vec4(v.position, 1.0f)));
    for (uint32_t i : mesh.indices) indices.push_back(base + i);
  }
  // The members change only after the whole model is read, so a failed load keeps the old mesh and
  // revision.
  vertices_ = std::move(vertices);
  indices_ = std::move(indices);
  loadedModel_ = name;
  ++revision_;
  return true;
}

void MeshCollider::Reflect(engine::TypeBuilder<MeshCollider>& t) {
  t.Base<Collider>().Field("model", &MeshCollider::model).Field("convex", &MeshCollider::convex);
}

}  // namespace physics
