/*
 * Gives four components the same three operations for showing and hiding what they refer to. Show
 * and Hide lead into SetVisibility, which counts every nonzero number as visible. The first two
 * classes act on one renderer through Apply, with a fallback and a warning; the other two walk a
 * list and pass over missing entries.
 */
#include "scenarios/Event_SetVisibility.h"

#include "engine/FieldCodec.h"
#include "scenarios/ScenarioSupport.h"

namespace {
// Shared by the four Reflect methods, so the operation names stay the same and a marker need not
// know which class answers it.
template <class T>
void Register(engine::TypeBuilder<T>& t) {
  t.Operation("SetVisibility", &T::SetVisibility).Operation("Show", &T::Show).Operation("Hide", &T::Hide);
}
// An empty reference defaults to the renderer on the relay's own object.
void Apply(const engine::Component& self, const char* script, engine::Renderer* r, bool visible) {
  if (!r) r = self.gameObject().GetComponent<engine::Renderer>();
  if (!r) {
    scenarios::WarnOnce(self, script, "no renderer to show or hide");
    return;
  }
  r->visible = visible;
}
}  // namespace

void Event_SetVisibility::Reflect(engine::TypeBuilder<Event_SetVisibility>& t) {
  t.Field("skinnedMesh", &Event_SetVisibility::skinnedMesh);
  Register(t);
}
void Event_SetVisibility::SetVisibility(int visible) { Apply(*this, "Event_SetVisibility", skinnedMesh.Get(), visible != 0); }

void MeshVisibility::Reflect(engine::TypeBuilder<MeshVisibility>& t) {
  t.Field("mesh", &MeshVisibility::mesh);
  Register(t);
}
void MeshVisibility::SetVisibility(int visible) { Apply(*this, "MeshVisibility", mesh.Get(), visible != 0); }

void ObjectVisibility::Reflect(engine::TypeBuilder<ObjectVisibility>& t) {
  t.Field("meshes", &ObjectVisibility::meshes);
  Register(t);
}
void ObjectVisibility::SetVisibility(int visible) {
  for (const auto& m : meshes) {
    if (auto* r = m.Get()) r->visible = visible != 0;
  }
}

void ActivateTrailRender::Reflect(engine::TypeBuilder<ActivateTrailRender>& t) {
  t.Field("trails", &ActivateTrailRender::trails);
  Register(t);
}
void ActivateTrailRender::SetVisibility(int visible) {
  for (const auto& trail : trails) {
    // Switches the component itself on or off, unlike the visible flag used for the meshes above.
    if (auto* r = trail.Get()) r->SetEnabled(visible != 0);
  }
}
