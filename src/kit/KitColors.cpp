#include "kit/KitColors.h"

#include "engine/Renderer.h"
#include "render/ModelRenderer.h"
#include "render/SpriteRenderer.h"

namespace Raziroradu::Modules::Core {

bool HasRenderer(const engine::SceneObject& object) {
  return object.GetComponent<engine::Renderer>() || object.GetComponent<render::ModelRenderer>() ||
         object.GetComponent<render::SpriteRenderer>();
}

std::optional<glm::vec4> GetRendererColor(const engine::SceneObject& object) {
  if (auto* r = object.GetComponent<engine::Renderer>()) return r->material()->color;
  if (auto* m = object.GetComponent<render::ModelRenderer>()) return m->color;
  if (auto* s = object.GetComponent<render::SpriteRenderer>()) return s->color;
  return std::nullopt;
}

void SetRendererColor(engine::SceneObject& object, const glm::vec4& color) {
  if (auto* r = object.GetComponent<engine::Renderer>()) r->material()->color = color;
  if (auto* m = object.GetComponent<render::ModelRenderer>()) m->color = color;
  if (auto* s = object.GetComponent<render::SpriteRenderer>()) s->color = color;
}

}  // namespace Raziroradu::Modules::Core
