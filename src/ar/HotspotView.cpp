/*
 * Looks up the main camera once in Start and copies its rotation every frame; if there was none
 * then, the marker keeps its own rotation until something sets targetTransform.
 */
#include "ar/HotspotView.h"

#include "engine/Camera.h"
#include "engine/FieldCodec.h"

void HotspotView::Start() {
  if (engine::Camera* camera = engine::Camera::main()) targetTransform = &camera->gameObject();
}

void HotspotView::Update() {
  if (engine::SceneObject* camera = targetTransform.Get()) transform().SetRotation(camera->transform().rotation());
}

void HotspotView::SetHotspotActive(bool active) {
  if (Dot) Dot->SetActive(active);
  if (Hand) Hand->SetActive(active);
}

void HotspotView::Reflect(engine::TypeBuilder<HotspotView>& t) {
  t.Field("Dot", &HotspotView::Dot).Field("Hand", &HotspotView::Hand);
}
