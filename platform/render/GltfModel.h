#pragma once
// A glTF 2.0 model read into memory: its primitives as meshes in the engine's left-handed space, the
// node hierarchy flattened to one matrix per drawn primitive, materials and decoded images.
// Every buffer view and accessor range is checked before use, and external files are read only from
// the model's own folder.

#include "render/DrawList.h"
#include "render/ImageData.h"
#include "render/RenderDevice.h"

#include <glm/glm.hpp>

#include <string>
#include <vector>

namespace render {

struct ModelMaterial {
  glm::vec4 baseColor{1.0f};
  glm::vec3 emission{0.0f};
  int image = -1;  // into GltfModel::images
  AlphaMode alphaMode = AlphaMode::Opaque;
  float alphaCutoff = 0.5f;
  bool unlit = false;
};

struct ModelPart {
  int mesh = 0;      // into GltfModel::meshes
  int material = -1;  // into GltfModel::materials; -1: the default
  glm::mat4 matrix{1.0f};  // the node's place in the model
  std::string node;
};

struct GltfModel {
  std::vector<MeshData> meshes;
  std::vector<ModelMaterial> materials;
  std::vector<ImageData> images;
  std::vector<ModelPart> parts;
  glm::vec3 boundsMin{0.0f}, boundsMax{0.0f};
  size_t triangles = 0;

  // A .gltf (with its .bin and images beside it) or a .glb; false with an error text naming the file.
  static bool Load(const std::string& path, GltfModel& out, std::string& error);
  // From memory, with external files resolved below baseDir (empty: none allowed).
  static bool LoadFromMemory(const std::vector<uint8_t>& bytes, bool binary, const std::string& baseDir, GltfModel& out,
                             std::string& error);
};

}  // namespace render
