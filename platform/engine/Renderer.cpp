/*
 * Gives each renderer a private material, made from the authored fields at the first call of
 * material(), and registers those fields by name.
 */
#include "engine/Renderer.h"

#include "engine/FieldCodec.h"
#include "engine/SceneObject.h"

namespace engine {

Material* Renderer::material() {
  if (!material_) {
    material_ = std::make_unique<Material>();
    material_->name = gameObject().name() + " (Instance)";
    // Copied only when the material is made; later calls return the same one unchanged.
    material_->color = color;
    material_->emission = emission;
    material_->textureOffset = textureOffset;
  }
  return material_.get();
}

void Renderer::Reflect(TypeBuilder<Renderer>& t) {
  t.Field("color", &Renderer::color)
      .Field("emission", &Renderer::emission)
      .Field("textureOffset", &Renderer::textureOffset)
      .Field("visible", &Renderer::visible);
}

}  // namespace engine
