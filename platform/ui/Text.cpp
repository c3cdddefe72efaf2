/*
 * Keeps the label's entry in the graphic registry in step with its raycast flag and enabled state,
 * so that presses can find it.
 */
#include "ui/Text.h"
#include "engine/FieldCodec.h"
#include "ui/detail/GraphicRegistry.h"

namespace engine {

// Also here: a component destroyed without being disabled first must not stay listed.
Text::~Text() { detail::GraphicRegistry::ListTarget(this, false); }
void Text::OnEnable() { detail::GraphicRegistry::ListTarget(this, raycastTarget_); }
void Text::OnDisable() { detail::GraphicRegistry::ListTarget(this, false); }
// The flag is stored even while the label is disabled; OnEnable then lists it. Unlisting a label
// that is not listed does nothing, so repeated calls are harmless.
void Text::SetRaycastTarget(bool target) {
  raycastTarget_ = target;
  detail::GraphicRegistry::ListTarget(this, target && isActiveAndEnabled());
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
