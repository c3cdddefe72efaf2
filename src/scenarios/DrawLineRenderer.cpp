/*
 * Copies the anchors' positions into a line renderer, taking the one on its own object when none
 * is set.
 */
#include "scenarios/DrawLineRenderer.h"

#include "engine/FieldCodec.h"
#include "engine/Transform.h"
#include "scenarios/ScenarioSupport.h"

void DrawLineRenderer::Reflect(engine::TypeBuilder<DrawLineRenderer>& t) {
  t.Field("line", &DrawLineRenderer::line).Field("anchors", &DrawLineRenderer::anchors);
}

void DrawLineRenderer::LateUpdate() {
  render::LineRenderer* l = line.Get() ? line.Get() : gameObject().GetComponent<render::LineRenderer>();
  if (!l) {
    scenarios::WarnOnce(*this, "DrawLineRenderer", "no LineRenderer to draw with");
    return;
  }
  l->useWorldSpace = true;
  l->positions.clear();
  for (const auto& a : anchors) {
    // An anchor that is gone is left out, so the line joins its neighbours directly.
    if (auto* o = a.Get()) l->positions.push_back(o->transform().position());
  }
}
