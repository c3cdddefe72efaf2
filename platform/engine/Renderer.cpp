#include "engine/Renderer.h"

#include "engine/FieldCodec.h"
#include "engine/SceneObject.h"

namespace engine {

Material* Renderer::material() {
  if (!material_) {
    material_ = std::make_unique<Material>();
    material_->name = gameObject().name() + " (Instance)";
    material_->color = color;
  }
  return material_.get();
}

void Renderer::Reflect(TypeBuilder<Renderer>& t) { t.Field("color", &Renderer::color).Field("visible", &Renderer::visible); }

}  // namespace engine
