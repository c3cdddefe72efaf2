#pragma once
// A glTF 2.0 model read into memory: its primitives as meshes in the engine's left-handed space, the
// node hierarchy flattened to one matrix per drawn primitive, materials and decoded images.
// Every buffer view and accessor range is checked before use, and external files are read only from
// the model's own folder.

#include "animation/AnimationClip.h"
#include "render/DrawList.h"
#include "render/ImageData.h"
#include "render/RenderDevice.h"

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <memory>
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
  int nodeIndex = -1;  // into GltfModel::nodes
};

// A node of the model's hierarchy with its local place, in the engine's space. Names are unique among
// siblings, so a path of names finds one node ("Body/Arm"), as animation clips address objects.
struct ModelNode {
  std::string name;
  int parent = -1;  // into GltfModel::nodes; parents come before their children
  glm::vec3 position{0.0f};
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 scale{1.0f};
  std::string path;  // names from the root, joined by '/'
};

// A glTF animation as an engine clip over the node objects (paths as in ModelNode::path). Models'
// animations are cycles, so the clips loop.
struct ModelAnimation {
  std::string name;
  std::shared_ptr<engine::AnimationClip> clip;
};

struct GltfModel {
  std::vector<MeshData> meshes;
  std::vector<ModelMaterial> materials;
  std::vector<ImageData> images;
  std::vector<ModelPart> parts;
  std::vector<ModelNode> nodes;
  std::vector<ModelAnimation> animations;
  glm::vec3 boundsMin{0.0f}, boundsMax{0.0f};
  size_t triangles = 0;

  // The animation of that name, else (for a number) of that index; null when there is none.
  const ModelAnimation* FindAnimation(const std::string& nameOrIndex) const;

  // What to read: everything, or only the hierarchy and animations (no images, meshes or materials).
  enum class Parts { All, Rig };
  // A .gltf (with its .bin and images beside it) or a .glb; false with an error text naming the file.
  static bool Load(const std::string& path, GltfModel& out, std::string& error, Parts parts = Parts::All);
  // From memory, with external files resolved below baseDir (empty: none allowed).
  static bool LoadFromMemory(const std::vector<uint8_t>& bytes, bool binary, const std::string& baseDir, GltfModel& out,
                             std::string& error, Parts parts = Parts::All);
};

}  // namespace render
