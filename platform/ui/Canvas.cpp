#include "ui/Canvas.h"
#include "engine/FieldCodec.h"
#include "ui/detail/GraphicRegistry.h"

namespace engine {

// Also here: a component destroyed without being disabled first must not stay listed.
Canvas::~Canvas() { detail::GraphicRegistry::RemoveCanvas(this); }
void Canvas::OnEnable() { detail::GraphicRegistry::AddCanvas(this); }
void Canvas::OnDisable() { detail::GraphicRegistry::RemoveCanvas(this); }

void Canvas::Reflect(TypeBuilder<Canvas>& t) { t.Field("renderMode", &Canvas::renderMode)
      .Field("sortingOrder", &Canvas::sortingOrder)
      .Field("worldCamera", &Canvas::worldCamera); }

}  // namespace engine
