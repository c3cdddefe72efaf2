/*
 * Offers two operations on a cap object, detaching it and starting its animation; neither needs
 * the other, and each warns when it cannot act.
 */
#include "scenarios/DetachToScene.h"

#include "engine/FieldCodec.h"
#include "engine/Transform.h"
#include "scenarios/ScenarioSupport.h"

void DetachToScene::Reflect(engine::TypeBuilder<DetachToScene>& t) {
  t.Field("cap", &DetachToScene::cap)
      .Field("CapAnimTrigger", &DetachToScene::CapAnimTrigger)
      .Operation("DetatchTo", &DetachToScene::DetatchTo)
      .Operation("TriggerAnim", &DetachToScene::TriggerAnim);
}

void DetachToScene::DetatchTo() {
  if (auto* c = cap.Get()) c->transform().SetParent(nullptr, true);
  else scenarios::WarnOnce(*this, "DetachToScene", "cap is not set");
}

void DetachToScene::TriggerAnim() {
  engine::SceneObject* c = cap.Get();
  // A missing cap and a cap without an Animator both end in null here and share the warning below.
  auto* a = c ? c->GetComponent<engine::Animator>() : nullptr;
  if (!a) {
    scenarios::WarnOnce(*this, "DetachToScene", "cap has no Animator");
    return;
  }
  a->SetTrigger(CapAnimTrigger);
}
