#pragma once
// A triangle mesh: the glTF model named by `model` (resolved like a ModelRenderer's: inside the bundle
// a scene came from when the bundle holds it, else in the packaged assets), else the model of the
// object's ModelRenderer, else triangles set in code. A bundle's model is read when the collider wakes,
// while its bundle is open. On a
// dynamic body, or with `convex` set, the mesh's convex hull is used (Bullet moves no concave meshes).
// A model that cannot be read is one error line and no collider.

#include "physics/Collider.h"
#include "render/ModelRenderer.h"

#include <cstdint>
#include <string>
#include <vector>

namespace physics {

class MeshCollider : public Collider {
 public:
  render::ModelPath model;
  bool convex = false;

  // Triangles in the object's space; replaces whatever model the collider had.
  void SetMesh(std::vector<glm::vec3> vertices, std::vector<uint32_t> indices);
  const std::vector<glm::vec3>& vertices() const { return vertices_; }
  const std::vector<uint32_t>& indices() const { return indices_; }
  // Counts changes of the mesh, so the world knows when to rebuild the shape.
  int meshRevision() const { return revision_; }
  // Reads the model named by `model` (or the renderer's) into the mesh once; false with an error text.
  bool LoadModelMesh(std::string& error);

  ColliderKind kind() const override { return ColliderKind::Mesh; }
  static void Reflect(engine::TypeBuilder<MeshCollider>& t);

 protected:
  void Awake() override;

 private:
  std::vector<glm::vec3> vertices_;
  std::vector<uint32_t> indices_;
  std::string loadedModel_;
  int revision_ = 0;
};

}  // namespace physics
