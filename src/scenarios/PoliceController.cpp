/*
 * Runs a search game in which a thug breaks out, hides and is caught. A tap on the start gesture
 * darkens the scene, moves him to a hiding place and enables the gesture on him; a tap on him then
 * sends the helicopter there. OnThugSearchFinishedHandler ends the round through Reset, which also
 * runs on disabling. Both light changes rely on the defaults that Awake records.
 */
#include "scenarios/PoliceController.h"

#include "broadcast/Broadcaster.h"
#include "broadcast/GlobalAppEvents.h"
#include "engine/FieldCodec.h"
#include "engine/Random.h"
#include "engine/Transform.h"
#include "render/RenderSettings.h"
#include "scenarios/HelicopterController.h"

namespace {
const char* kIsThugBrokenOut = "IsThugBrokenOut";
}

// Removes the listeners from the recognizers remembered in Awake, whatever the public gesture
// fields refer to by now.
PoliceController::~PoliceController() {
  if (auto* tap = startTap_.Get()) tap->StateChanged.RemoveListener(startListener_);
  if (auto* tap = thugTap_.Get()) tap->StateChanged.RemoveListener(thugListener_);
}

void PoliceController::Reflect(engine::TypeBuilder<PoliceController>& t) {
  t.Field("darkenLightIntensity", &PoliceController::darkenLightIntensity)
      .Field("mainLight", &PoliceController::mainLight)
      .Field("PoliceView", &PoliceController::PoliceView)
      .Field("StartThugSearchTappedGesture", &PoliceController::StartThugSearchTappedGesture)
      .Field("ThugColliderTappedGesture", &PoliceController::ThugColliderTappedGesture)
      .Field("szenarioAnimators", &PoliceController::szenarioAnimators)
      .Field("startSearchGameHotspot", &PoliceController::startSearchGameHotspot)
      .Field("thugTransform", &PoliceController::thugTransform)
      .Field("initialThugTransform", &PoliceController::initialThugTransform)
      .Field("thugHidePositions", &PoliceController::thugHidePositions)
      .Field("HelicopterController", &PoliceController::HelicopterController)
      .Field("policeStationLights", &PoliceController::policeStationLights)
      .Field("thugFoundParticleSystem", &PoliceController::thugFoundParticleSystem)
      .Field("alarmAudioSource", &PoliceController::alarmAudioSource)
      .Field("doorAudioSource", &PoliceController::doorAudioSource)
      .Field("thugBustedAudioSource", &PoliceController::thugBustedAudioSource)
      .Field("isFirstTime", &PoliceController::isFirstTime)
      .Operation("OnThugSearchFinishedHandler", &PoliceController::OnThugSearchFinishedHandler)
      .Operation("Reset", &PoliceController::Reset);
}

void PoliceController::Awake() {
  // The listeners hold a reference rather than a bare this, and do nothing once it no longer
  // resolves.
  const engine::Ref<PoliceController> self(this);
  auto onTap = [self](void (PoliceController::*handler)()) {
    return [self, handler](gestures::GestureRecognizer& g) {
      // Other state changes of the gesture are ignored, so one tap runs the handler once, on
      // recognition.
      if (g.state() != gestures::Recognized) return;
      if (auto* c = self.Get()) (c->*handler)();
    };
  };
  if (auto* tap = StartThugSearchTappedGesture.Get()) {
    startTap_ = tap;
    startListener_ = tap->StateChanged.AddListener(onTap(&PoliceController::OnStartThugSearchTapped));
  }
  if (auto* tap = ThugColliderTappedGesture.Get()) {
    thugTap_ = tap;
    thugListener_ = tap->StateChanged.AddListener(onTap(&PoliceController::OnThugTapped));
  }
  // The defaults must be recorded before EnableDaylight, which writes them back to the light and
  // the ambient colour.
  if (auto* light = mainLight.Get()) defaultMainLightIntensity = light->intensity;
  defaultAmbientLightColor = render::RenderSettings::ambientLight;
  EnableDaylight(true);
  if (auto* tap = ThugColliderTappedGesture.Get()) tap->SetEnabled(false);
  if (auto* view = PoliceView.Get()) view->Show(true);
}

void PoliceController::EnableDaylight(bool enabled) {
  const float factor = enabled ? 1.0f : darkenLightIntensity;
  broadcast::Broadcaster::Broadcast(broadcast::GlobalAppEvents::ON_CHANGE_SCENE_LIGHT_INTENSITY, factor);
  // The main light takes the dark value itself, while the ambient colour is multiplied by it: at
  // 0.3, a light of 1.2 drops to 0.3 and an ambient channel of 0.5 to 0.15. Alpha is kept.
  if (auto* light = mainLight.Get()) light->intensity = enabled ? defaultMainLightIntensity : darkenLightIntensity;
  render::RenderSettings::ambientLight =
      enabled ? defaultAmbientLightColor : glm::vec4(glm::vec3(defaultAmbientLightColor) * darkenLightIntensity, defaultAmbientLightColor.a);
  for (auto& lamp : policeStationLights) {
    // The station's lamps work against the daylight: on in the dark, off by day.
    if (auto* l = lamp.Get()) l->SetActive(!enabled);
  }
}

void PoliceController::PlayPuffAtThug() {
  auto* puff = thugFoundParticleSystem.Get();
  auto* thug = thugTransform.Get();
  if (!puff) return;
  // Without a thug the puff still plays, wherever it was last placed.
  if (thug) puff->transform().SetPosition(thug->transform().position());
  puff->Play();
}

void PoliceController::SetBrokenOut(bool brokenOut) {
  for (auto& a : szenarioAnimators) {
    if (auto* animator = a.Get()) animator->SetBool(kIsThugBrokenOut, brokenOut);
  }
}

void PoliceController::OnStartThugSearchTapped() {
  if (auto* view = PoliceView.Get()) view->ShowBreakOut();
  EnableDaylight(false);
  // Played before he is moved, so the puff marks the place he vanishes from.
  PlayPuffAtThug();
  if (auto* s = alarmAudioSource.Get()) s->Play();
  if (auto* s = doorAudioSource.Get()) s->Play();
  SetBrokenOut(true);
  if (auto* hotspot = startSearchGameHotspot.Get()) hotspot->SetActive(false);
  if (!thugHidePositions.empty()) {
    // Until a thug has been found once, he hides at the first place, so an abandoned first search
    // repeats it. Later rounds pick at random, and the index has to stay below the list's size.
    const int pick = isFirstTime ? 0 : engine::Random::Range(0, static_cast<int>(thugHidePositions.size()));
    auto* place = thugHidePositions[static_cast<size_t>(pick)].Get();
    auto* thug = thugTransform.Get();
    if (place && thug) {
      thug->transform().SetPosition(place->transform().position());
      thug->transform().SetRotation(place->transform().rotation());
    }
  }
  // He can be tapped only from here until Reset.
  if (auto* tap = ThugColliderTappedGesture.Get()) tap->SetEnabled(true);
  if (auto* heli = HelicopterController.Get()) heli->OnStartThugSearch();
}

void PoliceController::OnThugTapped() {
  auto* thug = thugTransform.Get();
  auto* heli = HelicopterController.Get();
  if (!thug || !heli) return;
  // The point on the ground under him, the ground being the scenario's (his parent's), wherever the page lies.
  const engine::Transform& t = thug->transform();
  glm::vec3 p = t.localPosition;
  // The height is cleared in the parent's space, then the point is taken to world space: a local
  // (2, 0.8, 3) becomes (2, 0, 3) before the matrix. The fourth component of 1 makes the parent's
  // position count.
  p.y = 0.0f;
  const engine::Transform* frame = t.parent();
  heli->MoveToPosition(frame ? glm::vec3(frame->localToWorldMatrix() * glm::vec4(p, 1.0f)) : p);
}

void PoliceController::OnThugSearchFinishedHandler() {
  if (auto* view = PoliceView.Get()) view->ShowFound();
  // Cleared only on a find, not in Reset, so disabling the scene halfway does not use up the fixed
  // first place.
  isFirstTime = false;
  if (auto* s = thugBustedAudioSource.Get()) s->Play();
  Reset();
}

void PoliceController::Reset() {
  // The puff comes first, while he is still at his hiding place; after the move it would appear at
  // the cell.
  PlayPuffAtThug();
  EnableDaylight(true);
  auto* thug = thugTransform.Get();
  auto* cell = initialThugTransform.Get();
  if (thug && cell) {
    thug->transform().SetPosition(cell->transform().position());
    thug->transform().SetRotation(cell->transform().rotation());
  }
  SetBrokenOut(false);
  if (auto* tap = ThugColliderTappedGesture.Get()) tap->SetEnabled(false);
  if (auto* s = alarmAudioSource.Get()) s->Stop();
}

// Leaves daylight, thug, animators and alarm in their resting state even when a search is cut
// short.
void PoliceController::OnDisable() { Reset(); }
