/*
 * Polls input on each update: a pointer press becomes a ray cast, the name of the object hit
 * selects a pin, and the pins' animators receive their triggers. The keys are read in the same
 * update, after the pointer events.
 */
#include "ar/ClickHotspot.h"

#include "animation/Animator.h"
#include "engine/Application.h"
#include "engine/FieldCodec.h"
#include "engine/Input.h"
#include "physics/Physics.h"

namespace {

// The pin's animator: the first on the pin or below it.
engine::Animator* AnimatorOf(const engine::Ref<engine::SceneObject>& pin) {
  return pin ? pin->GetComponentInChildren<engine::Animator>(true) : nullptr;
}

}  // namespace

void ClickHotspot::Update() {
  for (const engine::PointerEvent& e : engine::Input::PointerEvents()) {
    if (e.phase == engine::PointerPhase::Down) Click(e.position);
  }
  if (engine::Input::GetKeyDown(engine::KeyCode::Escape)) engine::Application::Quit();
  if (engine::Input::GetKeyDown(engine::KeyCode::Space)) {
    // The flag flips even when arPin has no animator to receive it.
    _loadStateDebug = !_loadStateDebug;
    if (engine::Animator* a = AnimatorOf(arPin)) a->SetBool("isLoading", _loadStateDebug);
  }
}

void ClickHotspot::Click(glm::vec2 screen) {
  engine::Camera* camera = mainCam ? mainCam.Get() : engine::Camera::main();
  if (!camera) return;
  physics::RaycastHit hit;
  // A miss ends the click here, so hit is read only after the cast has filled it.
  if (!physics::Physics::Raycast(camera->ScreenPointToRay(screen), hit, rayCastDepth)) return;
  const std::string& name = hit.gameObject()->name();
  const engine::Ref<engine::SceneObject>* pins[] = {&gamePin, &arPin, &moviePin};
  const engine::Ref<engine::SceneObject>* chosen = nullptr;
  for (const auto* pin : pins) {
    // The name decides, not the object's identity, so another object with a pin's name selects
    // that pin. If two pins share a name, the earlier in the array wins.
    if (*pin && (*pin)->name() == name) {
      chosen = pin;
      break;
    }
  }
  if (!chosen) return;
  for (const auto* pin : pins) {
    // Compares entries of the array, not names, so a second pin with the same name still gets
    // "activate_secondary". Pins that are unset or have no animator are skipped.
    if (engine::Animator* a = AnimatorOf(*pin)) a->SetTrigger(pin == chosen ? "activate_primary" : "activate_secondary");
  }
}

void ClickHotspot::Reflect(engine::TypeBuilder<ClickHotspot>& t) {
  t.Field("mainCam", &ClickHotspot::mainCam)
      .Field("gamePin", &ClickHotspot::gamePin)
      .Field("arPin", &ClickHotspot::arPin)
      .Field("moviePin", &ClickHotspot::moviePin)
      .Field("rayCastDepth", &ClickHotspot::rayCastDepth)
      .Field("_loadStateDebug", &ClickHotspot::_loadStateDebug);
}
