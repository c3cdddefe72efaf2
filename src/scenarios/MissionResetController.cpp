/*
 * Stores both models' local poses in Awake and writes them back on each OnEnable, so Awake must
 * run first with the models assigned. A model assigned later would get the default Pose, zero
 * position and identity rotation. Scale is not restored.
 */
#include "scenarios/MissionResetController.h"

#include "animation/Animator.h"
#include "engine/FieldCodec.h"
#include "engine/Transform.h"

void MissionResetController::Reflect(engine::TypeBuilder<MissionResetController>& t) {
  t.Field("model1", &MissionResetController::model1).Field("model2", &MissionResetController::model2);
}

void MissionResetController::Awake() {
  if (auto* m = model1.Get()) pose1_ = {m->transform().localPosition, m->transform().localRotation};
  if (auto* m = model2.Get()) pose2_ = {m->transform().localPosition, m->transform().localRotation};
}

void MissionResetController::OnEnable() {
  auto reset = [](engine::SceneObject* m, const Pose& pose) {
    if (!m) return;
    m->transform().localPosition = pose.position;
    m->transform().localRotation = pose.rotation;
    // The Animator is optional; a model without one still gets its pose back.
    if (auto* a = m->GetComponent<engine::Animator>()) a->SetTrigger("reset");
  };
  reset(model1.Get(), pose1_);
  reset(model2.Get(), pose2_);
}
