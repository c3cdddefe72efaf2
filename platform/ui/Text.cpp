#include "ui/Text.h"
#include "engine/FieldCodec.h"

namespace engine {

void Text::Reflect(TypeBuilder<Text>& t) {
  t.Field("text", &Text::text)
      .Field("fontSize", &Text::fontSize)
      .Field("color", &Text::color)
      .Field("raycastTarget", &Text::raycastTarget);
}

}  // namespace engine
