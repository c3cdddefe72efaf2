#pragma once
// The police station of the prisoner search. A tap on the start hotspot starts a search: night falls,
// the alarm sounds, the breakout page shows, the prisoner hides (at the first hiding place the first
// time, at a random one later) and the helicopter takes off. A tap on the prisoner steers the helicopter
// to him. When the helicopter reports the search finished the capture page shows and the station resets
// to day; disabling the station resets it too.

#include "animation/Animator.h"
#include "engine/AudioSource.h"
#include "engine/Component.h"
#include "engine/ParticleSystem.h"
#include "engine/SceneObject.h"
#include "engine/TypeRegistry.h"
#include "gestures/TapGesture.h"
#include "render/Light.h"
#include "scenarios/PoliceView.h"

#include <glm/glm.hpp>

#include <vector>

class HelicopterController;

class PoliceController : public engine::Component {
 public:
  float darkenLightIntensity = 0.1f;
  engine::Ref<render::Light> mainLight;
  engine::Ref<::PoliceView> PoliceView;
  engine::Ref<gestures::TapGesture> StartThugSearchTappedGesture;
  engine::Ref<gestures::TapGesture> ThugColliderTappedGesture;
  std::vector<engine::Ref<engine::Animator>> szenarioAnimators;
  engine::Ref<engine::SceneObject> startSearchGameHotspot;
  engine::Ref<engine::SceneObject> thugTransform;
  engine::Ref<engine::SceneObject> initialThugTransform;
  std::vector<engine::Ref<engine::SceneObject>> thugHidePositions;
  engine::Ref<::HelicopterController> HelicopterController;
  std::vector<engine::Ref<engine::SceneObject>> policeStationLights;
  engine::Ref<engine::ParticleSystem> thugFoundParticleSystem;
  engine::Ref<engine::AudioSource> alarmAudioSource, doorAudioSource, thugBustedAudioSource;
  glm::vec4 defaultAmbientLightColor{1.0f};
  float defaultMainLightIntensity = 1.0f;
  bool isFirstTime = true;

  ~PoliceController() override;
  static void Reflect(engine::TypeBuilder<PoliceController>& t);

  void OnThugSearchFinishedHandler();
  void EnableDaylight(bool enabled);
  void Reset();
  // What the two recognisers do when they recognise a tap.
  void OnStartThugSearchTapped();
  void OnThugTapped();

 protected:
  void Awake() override;
  void OnDisable() override;

 private:
  void PlayPuffAtThug();
  void SetBrokenOut(bool brokenOut);
  engine::Ref<gestures::TapGesture> startTap_, thugTap_;
  int startListener_ = 0, thugListener_ = 0;
};
