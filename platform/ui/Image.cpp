#include "ui/Image.h"
#include "engine/FieldCodec.h"
#include "ui/detail/GraphicRegistry.h"

namespace engine {

// Also here: a component destroyed without being disabled first must not stay listed.
Image::~Image() { detail::GraphicRegistry::RemoveTarget(this); }
void Image::OnEnable() {
  if (raycastTarget_) detail::GraphicRegistry::AddTarget(this);
}
void Image::OnDisable() { detail::GraphicRegistry::RemoveTarget(this); }

void Image::SetRaycastTarget(bool target) {
  raycastTarget_ = target;
  if (target && isActiveAndEnabled()) {
    detail::GraphicRegistry::AddTarget(this);
  } else {
    detail::GraphicRegistry::RemoveTarget(this);
  }
}

void Image::Reflect(TypeBuilder<Image>& t) {
  t.Field("sprite", &Image::sprite)
      .Field("color", &Image::color)
      .Field("raycastTarget", &Image::raycastTarget_)
      .Field("type", &Image::type)
      .Field("border", &Image::border);
}

}  // namespace engine
