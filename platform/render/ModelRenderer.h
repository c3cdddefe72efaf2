#pragma once
// Draws a glTF model at its object. The model file is named relative to the packaged assets folder
// (or absolute, for bundles); it is read and uploaded once however many objects show it. The colour
// multiplies the model's own materials and, like the emission, may change at run time.
//
// When it wakes, the model's node hierarchy becomes child objects named after the nodes, and each part
// is drawn where its node's object is: code and animations move a model's parts by moving those objects.
// The model's own animations are clips named "<model file>#<animation name or index>", which an
// Animator's controller plays like any clip (see docs/animation.md).

#include "engine/Component.h"
#include "engine/FieldCodec.h"
#include "engine/Object.h"
#include "engine/SceneObject.h"
#include "engine/TypeRegistry.h"

#include <glm/glm.hpp>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace render {

struct GltfModel;

// A model file named by scene data. Read from a bundle's scene, a name the bundle holds is resolved inside
// the bundle, so its scene names its own models like its other assets; other names stay relative to the
// packaged assets (the shared primitives).
struct ModelPath {
  std::string path;
  bool inBundle = false;  // resolved to a file inside an opened bundle
  // A bundle's model, read when the scene was read: the content may first wake long after its bundle
  // closed (a placed scenario stays hidden until it is shown). Null if it could not be read.
  std::shared_ptr<const GltfModel> kept;
  ModelPath() = default;
  ModelPath(std::string p) : path(std::move(p)) {}
  ModelPath(const char* p) : path(p) {}
  operator const std::string&() const { return path; }
  bool empty() const { return path.empty(); }
};

}  // namespace render

namespace engine {
// Reads a model name from scene data, resolving it inside the scene's bundle when the bundle holds it.
template <>
struct FieldCodec<render::ModelPath> {
  static bool Read(const nlohmann::json& v, render::ModelPath& out, LoadContext& ctx);
};
}  // namespace engine

namespace render {

class ModelRenderer : public engine::Component {
 public:
  ModelPath model;
  glm::vec4 color{1.0f};
  glm::vec4 emission{0.0f};
  bool castShadows = true;
  static void Reflect(engine::TypeBuilder<ModelRenderer>& t);

  // The object of each node of the model (by node index) while `model` is the file they were made for;
  // empty otherwise.
  const std::vector<engine::Ref<engine::SceneObject>>& nodeObjects() const {
    static const std::vector<engine::Ref<engine::SceneObject>> none;
    return builtFor_ == model.path ? nodes_ : none;
  }
  // A bundle's model as read while its bundle was open (a bundle's files go when it closes, and the
  // renderer uploads models when it first draws them); null for packaged models, which stay on disk.
  const GltfModel* keptModel() const { return builtFor_ == model.path ? kept_.get() : nullptr; }

 protected:
  void Awake() override;

 private:
  std::vector<engine::Ref<engine::SceneObject>> nodes_;
  std::string builtFor_;
  std::shared_ptr<const GltfModel> kept_;
};

// Registers the reader of clips inside glTF files ("<file>.glb#<animation>") with the animation library.
void RegisterModelAnimations();

}  // namespace render
