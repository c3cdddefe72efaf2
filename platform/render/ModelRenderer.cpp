#include "render/ModelRenderer.h"

#include "engine/FieldCodec.h"

namespace engine {

template <>
struct FieldCodec<render::ModelPath> {
  static bool Read(const nlohmann::json& v, render::ModelPath& out, LoadContext& ctx) {
    std::string path;
    if (!FieldCodec<std::string>::Read(v, path, ctx)) return false;
    // Packaged scenes keep the relative name; a bundle's scene gets its model inside the bundle.
    out.path = ctx.assetRoot.empty() || path.empty() ? path : AssetDatabase::Resolve(path, ctx.assetRoot);
    return true;
  }
};

}  // namespace engine

namespace render {

void ModelRenderer::Reflect(engine::TypeBuilder<ModelRenderer>& t) {
  t.Field("model", &ModelRenderer::model)
      .Field("color", &ModelRenderer::color)
      .Field("emission", &ModelRenderer::emission)
      .Field("castShadows", &ModelRenderer::castShadows);
}

}  // namespace render
