#pragma once
// The police helicopter of the prisoner search: takes off when the search starts (engine pitch rising),
// after timeToTakeOverControlAfterTakeOff lets the user steer it by tapping the ground or the prisoner,
// flies so that its searchlight lands on the tapped point, ends the search once a flight ends with the
// prisoner in the light, and flies back to its pad and lands (pitch falling, then the engine stops).

#include "animation/Animator.h"
#include "engine/AudioSource.h"
#include "engine/Component.h"
#include "engine/SceneObject.h"
#include "engine/TypeRegistry.h"
#include "gestures/TapGesture.h"
#include "scenarios/HelicopterSpotlight.h"
#include "tweening/EaseType.h"

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <string>

class PoliceController;

class HelicopterController : public engine::Component {
 public:
  engine::Ref<::PoliceController> PoliceController;
  engine::Ref<gestures::TapGesture> HelicoperModePlaneTappedGesture;
  engine::Ref<engine::SceneObject> helicopterTransform;
  engine::Ref<HelicopterSpotlight> helicopterSpotlight;
  float flySpeed = 3.0f;
  tweening::EaseType flyEasyType = tweening::EaseType::EaseInOutSine;
  tweening::EaseType rotationEasyType = tweening::EaseType::EaseOutSine;
  float timeToWaitAfterThugFound = 3.0f;
  engine::Ref<engine::SceneObject> initialTransform;
  float timeToTakeOverControlAfterTakeOff = 6.0f;
  engine::Ref<engine::SceneObject> firstTimeThugAmbushHotspot;
  engine::Ref<engine::AudioSource> helicopterAudioSource;
  float minAudioPitch = 0.7f;
  float maxAudioPitch = 1.0f;
  float takeOffTime = 2.0f;
  float landingTime = 2.0f;
  tweening::EaseType audioPitchEaseType = tweening::EaseType::Linear;
  engine::Ref<engine::Animator> helicopterAnimator;
  bool IsControllable = false;
  // In the helicopter's parent space.
  glm::vec3 previousTargetPosition{0.0f}, currentTargetPosition{0.0f};
  glm::quat previousTargetRotation{1, 0, 0, 0}, currentTargetRotation{1, 0, 0, 0};

  ~HelicopterController() override;
  static void Reflect(engine::TypeBuilder<HelicopterController>& t);

  void OnStartThugSearch();
  void MoveToPosition(const glm::vec3& point);
  // World position and rotation; the flight itself runs in the scenario's space (the helicopter's parent).
  void MoveHelicopter(const glm::vec3& position, const glm::quat& rotation, const std::string& completion);
  void MoveHelicopterLocal(const glm::vec3& position, const glm::quat& rotation, const std::string& completion);
  void OnPitchAudio(float pitch);
  void OnRotationUpdateHandler(float t);
  void OnMoveUpdateHandler(float t);
  void OnMoveCompleteHandler();
  void OnMoveToLandingPlaceComplete();
  void OnPitchAudioLandingComplete();
  void SetControllableStateTrue();
  void OnThugSearchFinished();

 protected:
  void Awake() override;
  void OnDisable() override;

 private:
  void TweenPitch(float from, float to, float time, const char* completion);
  engine::Ref<gestures::TapGesture> subscribed_;
  int tapListener_ = 0;
};
