#include "ui/Image.h"
#include "engine/FieldCodec.h"
#include "ui/detail/GraphicRegistry.h"

namespace engine {

// Also here: a component destroyed without being disabled first must not stay listed.
Image::~Image() { detail::GraphicRegistry::RemoveGraphic(this); }
void Image::OnEnable() { detail::GraphicRegistry::AddGraphic(this); }
void Image::OnDisable() { detail::GraphicRegistry::RemoveGraphic(this); }

void Image::Reflect(TypeBuilder<Image>& t) {
  t.Field("sprite", &Image::sprite)
      .Field("color", &Image::color)
      .Field("raycastTarget", &Image::raycastTarget)
      .Field("type", &Image::type)
      .Field("border", &Image::border);
}

}  // namespace engine
