#include "ui/Image.h"
#include "engine/FieldCodec.h"
#include "ui/detail/GraphicRegistry.h"

namespace engine {

// Also here: a component destroyed without being disabled first must not stay listed.
Image::~Image() { detail::GraphicRegistry::ListTarget(this, false); }
void Image::OnEnable() { detail::GraphicRegistry::ListTarget(this, raycastTarget_); }
void Image::OnDisable() { detail::GraphicRegistry::ListTarget(this, false); }
void Image::SetRaycastTarget(bool target) {
  raycastTarget_ = target;
  detail::GraphicRegistry::ListTarget(this, target && isActiveAndEnabled());
}

void Image::Reflect(TypeBuilder<Image>& t) {
  t.Field("sprite", &Image::sprite)
      .Field("color", &Image::color)
      .Field("raycastTarget", &Image::raycastTarget_)
      .Field("imageType", &Image::type)  // "type" already names the component's type in scene files
      .Field("border", &Image::border);
}

}  // namespace engine
