#include "render/ModelRenderer.h"

#include "engine/FieldCodec.h"

namespace render {

void ModelRenderer::Reflect(engine::TypeBuilder<ModelRenderer>& t) {
  t.Field("model", &ModelRenderer::model)
      .Field("color", &ModelRenderer::color)
      .Field("emission", &ModelRenderer::emission)
      .Field("castShadows", &ModelRenderer::castShadows);
}

}  // namespace render
