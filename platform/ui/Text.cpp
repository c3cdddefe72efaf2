#include "ui/Text.h"
#include "engine/FieldCodec.h"
#include "ui/detail/GraphicRegistry.h"

namespace engine {

// Also here: a component destroyed without being disabled first must not stay listed.
Text::~Text() { detail::GraphicRegistry::RemoveTarget(this); }
void Text::OnEnable() {
  if (raycastTarget_) detail::GraphicRegistry::AddTarget(this);
}
void Text::OnDisable() { detail::GraphicRegistry::RemoveTarget(this); }

void Text::SetRaycastTarget(bool target) {
  raycastTarget_ = target;
  if (target && isActiveAndEnabled()) {
    detail::GraphicRegistry::AddTarget(this);
  } else {
    detail::GraphicRegistry::RemoveTarget(this);
  }
}

void Text::Reflect(TypeBuilder<Text>& t) {
  t.Field("text", &Text::text)
      .Field("fontSize", &Text::fontSize)
      .Field("color", &Text::color)
      .Field("raycastTarget", &Text::raycastTarget_)
      .Field("alignment", &Text::alignment)
      .Field("wrap", &Text::wrap)
      .Field("resizeTextForBestFit", &Text::resizeTextForBestFit)
      .Field("resizeTextMinSize", &Text::resizeTextMinSize)
      .Field("resizeTextMaxSize", &Text::resizeTextMaxSize);
}

}  // namespace engine
