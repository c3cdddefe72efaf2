#include "ui/CanvasGroup.h"
#include "engine/FieldCodec.h"
#include "ui/detail/GraphicRegistry.h"

namespace engine {

// Also here: a component destroyed without being disabled first must not stay listed.
CanvasGroup::~CanvasGroup() { detail::GraphicRegistry::RemoveGroup(this); }
void CanvasGroup::OnEnable() { detail::GraphicRegistry::AddGroup(this); }
void CanvasGroup::OnDisable() { detail::GraphicRegistry::RemoveGroup(this); }

void CanvasGroup::Reflect(TypeBuilder<CanvasGroup>& t) {
  t.Field("alpha", &CanvasGroup::alpha)
      .Field("interactable", &CanvasGroup::interactable)
      .Field("blocksRaycasts", &CanvasGroup::blocksRaycasts);
}

}  // namespace engine
