#include "ui/Image.h"
#include "engine/FieldCodec.h"

namespace engine {

void Image::Reflect(TypeBuilder<Image>& t) {
  t.Field("sprite", &Image::sprite)
      .Field("color", &Image::color)
      .Field("raycastTarget", &Image::raycastTarget)
      .Field("type", &Image::type)
      .Field("border", &Image::border);
}

}  // namespace engine
