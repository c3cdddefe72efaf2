/*
 * Flies a helicopter by tap during a search and brings it home when the search succeeds.
 * OnStartThugSearch starts sound, light and animation, and a delayed call sets IsControllable;
 * from then on a recognised tap goes through MoveToPosition to MoveHelicopterLocal, which tweens
 * the pose in the parent's space. On arrival OnMoveCompleteHandler asks the spotlight: no find
 * leaves the user in control, a find leads after a wait to OnThugSearchFinished, the flight to the
 * pad and the fading sound. These later steps are linked by operation name.
 */
#include "scenarios/HelicopterController.h"

#include "engine/FieldCodec.h"
#include "engine/Transform.h"
#include "scenarios/PoliceController.h"
#include "tweening/Tweener.h"

namespace {
const char* kIsThugBrokenOut = "IsThugBrokenOut";
}

HelicopterController::~HelicopterController() {
  if (auto* tap = subscribed_.Get()) tap->StateChanged.RemoveListener(tapListener_);
}

// The names passed as text to Invoke and to oncomplete match the operations registered here; a
// renamed operation needs both places changed.
void HelicopterController::Reflect(engine::TypeBuilder<HelicopterController>& t) {
  t.Field("PoliceController", &HelicopterController::PoliceController)
      .Field("HelicoperModePlaneTappedGesture", &HelicopterController::HelicoperModePlaneTappedGesture)
      .Field("helicopterTransform", &HelicopterController::helicopterTransform)
      .Field("helicopterSpotlight", &HelicopterController::helicopterSpotlight)
      .Field("flySpeed", &HelicopterController::flySpeed)
      .Field("flyEasyType", &HelicopterController::flyEasyType)
      .Field("rotationEasyType", &HelicopterController::rotationEasyType)
      .Field("timeToWaitAfterThugFound", &HelicopterController::timeToWaitAfterThugFound)
      .Field("initialTransform", &HelicopterController::initialTransform)
      .Field("timeToTakeOverControlAfterTakeOff", &HelicopterController::timeToTakeOverControlAfterTakeOff)
      .Field("firstTimeThugAmbushHotspot", &HelicopterController::firstTimeThugAmbushHotspot)
      .Field("helicopterAudioSource", &HelicopterController::helicopterAudioSource)
      .Field("minAudioPitch", &HelicopterController::minAudioPitch)
      .Field("maxAudioPitch", &HelicopterController::maxAudioPitch)
      .Field("takeOffTime", &HelicopterController::takeOffTime)
      .Field("landingTime", &HelicopterController::landingTime)
      .Field("audioPitchEaseType", &HelicopterController::audioPitchEaseType)
      .Operation("OnStartThugSearch", &HelicopterController::OnStartThugSearch)
      .Operation("OnMoveCompleteHandler", &HelicopterController::OnMoveCompleteHandler)
      .Operation("OnMoveToLandingPlaceComplete", &HelicopterController::OnMoveToLandingPlaceComplete)
      .Operation("OnPitchAudioLandingComplete", &HelicopterController::OnPitchAudioLandingComplete)
      .Operation("SetControllableStateTrue", &HelicopterController::SetControllableStateTrue)
      .Operation("OnThugSearchFinished", &HelicopterController::OnThugSearchFinished);
}

void HelicopterController::Awake() {
  if (auto* heli = helicopterTransform.Get()) helicopterAnimator = heli->GetComponentInChildren<engine::Animator>(true);
  if (auto* tap = HelicoperModePlaneTappedGesture.Get()) {
    // Remembers the gesture the listener was added to, so the destructor removes it from that one
    // even if the field is later set to another.
    subscribed_ = tap;
    const engine::Ref<HelicopterController> self(this);
    tapListener_ = tap->StateChanged.AddListener([self](gestures::GestureRecognizer& g) {
      if (g.state() != gestures::Recognized) return;
      if (auto* c = self.Get()) c->MoveToPosition(g.hitPoint());
    });
  }
}

void HelicopterController::OnStartThugSearch() {
  if (auto* a = helicopterAnimator.Get()) a->SetBool(kIsThugBrokenOut, true);
  if (auto* s = helicopterSpotlight.Get()) s->SetActive(true);
  if (auto* audio = helicopterAudioSource.Get()) audio->Play();
  TweenPitch(minAudioPitch, maxAudioPitch, takeOffTime, nullptr);
  // Taps are ignored until this delay has passed; the pitch rises over takeOffTime, which is set
  // separately.
  Invoke("SetControllableStateTrue", timeToTakeOverControlAfterTakeOff);
}

void HelicopterController::SetControllableStateTrue() {
  auto* police = PoliceController.Get();
  if (police && police->isFirstTime) {
    if (auto* hint = firstTimeThugAmbushHotspot.Get()) hint->SetActive(true);
  }
  IsControllable = true;
}

// Positions and turns are taken in the helicopter's parent space, the scenario's own: its origin and ground
// are the page's wherever tracking puts the page, and a flight keeps to the page while the page moves.
void HelicopterController::MoveToPosition(const glm::vec3& point) {
  if (!IsControllable) return;
  engine::SceneObject* heli = helicopterTransform.Get();
  if (!heli) return;
  const engine::Transform* frame = heli->transform().parent();
  // w = 1 makes the matrix apply the frame's translation, as a point needs; without a parent,
  // world and local space are the same.
  const glm::vec3 local = frame ? glm::vec3(frame->worldToLocalMatrix() * glm::vec4(point, 1.0f)) : point;
  auto* spot = helicopterSpotlight.Get();
  const float offset = spot ? glm::length(spot->GetPlanarOffsetToHelicopter()) : 0.0f;
  const glm::vec3 n = glm::length(local) > 1e-6f ? glm::normalize(local) : glm::vec3(0.0f);
  // The target lies beyond the tapped point, away from the frame's origin, by the length of the
  // spotlight's offset. A local point (3, 0, 4) has direction (0.6, 0, 0.8), so an offset of 2
  // gives (4.2, 0, 5.6). A tap on the origin has no direction and gets no offset.
  const glm::vec3 target = local + n * offset;
  glm::quat rotation{1, 0, 0, 0};
  // The helicopter faces along the line from the frame's origin to the target, away from the
  // origin. A target at the origin keeps the identity rotation, since a zero vector cannot be
  // normalised.
  if (glm::length(target) > 1e-6f) rotation = glm::quatLookAtLH(glm::normalize(target), glm::vec3(0, 1, 0));
  MoveHelicopterLocal(target, rotation, "OnMoveCompleteHandler");
}

void HelicopterController::MoveHelicopter(const glm::vec3& position, const glm::quat& rotation,
                                          const std::string& completion) {
  engine::SceneObject* heli = helicopterTransform.Get();
  if (!heli) return;
  const engine::Transform* frame = heli->transform().parent();
  if (!frame) {
    MoveHelicopterLocal(position, rotation, completion);
    return;
  }
  // The inverse of the frame's rotation takes the world rotation into parent space; normalising
  // removes rounding drift.
  MoveHelicopterLocal(glm::vec3(frame->worldToLocalMatrix() * glm::vec4(position, 1.0f)),
                      glm::normalize(glm::inverse(frame->rotation()) * rotation), completion);
}

void HelicopterController::MoveHelicopterLocal(const glm::vec3& position, const glm::quat& rotation,
                                               const std::string& completion) {
  engine::SceneObject* heli = helicopterTransform.Get();
  if (!heli) return;
  // Despite the name, this is the pose at the moment of departure, not the last target: a tap
  // during a flight starts the new one from where the helicopter is, without a jump.
  previousTargetPosition = heli->transform().localPosition;
  previousTargetRotation = heli->transform().localRotation;
  currentTargetPosition = position;
  currentTargetRotation = rotation;
  // The speed is meant in the world, as the distance the user sees.
  const engine::Transform* frame = heli->transform().parent();
  const glm::vec3 step = position - previousTargetPosition;
  // w = 0 transforms the step as a direction, so the frame's translation drops out and its scale
  // counts. A local step of 3 under a parent scaled by 2 is 6 in the world, which at flySpeed 2
  // takes 3 seconds.
  const float distance = glm::length(frame ? glm::vec3(frame->localToWorldMatrix() * glm::vec4(step, 0.0f)) : step);
  // The old flight must end first, or two sets of tweens would write the same pose.
  tweening::Tweener::Stop(gameObject());
  const float duration = flySpeed > 0.0f ? distance / flySpeed : 0.0f;
  const engine::Ref<HelicopterController> self(this);
  // Rotation and position run as two tweens of equal length, so each can have its own easing. Only
  // the position tween carries the completion, so one flight asks for it once.
  tweening::Tweener::ValueTo(gameObject(), tweening::TweenArgs()
                                               .Set("from", 0.0f)
                                               .Set("to", 1.0f)
                                               .Set("time", duration)
                                               .Set("easetype", rotationEasyType)
                                               .Set("onupdate", std::function<void(float)>([self](float t) {
                                                      if (auto* c = self.Get()) c->OnRotationUpdateHandler(t);
                                                    })));
  tweening::Tweener::ValueTo(gameObject(), tweening::TweenArgs()
                                               .Set("from", 0.0f)
                                               .Set("to", 1.0f)
                                               .Set("time", duration)
                                               .Set("easetype", flyEasyType)
                                               .Set("onupdate", std::function<void(float)>([self](float t) {
                                                      if (auto* c = self.Get()) c->OnMoveUpdateHandler(t);
                                                    }))
                                               .Set("oncomplete", completion.c_str()));
}

void HelicopterController::OnRotationUpdateHandler(float t) {
  engine::SceneObject* heli = helicopterTransform.Get();
  if (!heli) return;
  glm::quat to = currentTargetRotation;
  // A quaternion and its negative are the same rotation. A negative dot product means the blend
  // would go the long way round, so the sign is flipped to take the short turn.
  if (glm::dot(previousTargetRotation, to) < 0.0f) to = -to;
  // glm::lerp expects t between 0 and 1 and its result is not of unit length, hence the
  // normalising.
  heli->transform().localRotation = glm::normalize(glm::lerp(previousTargetRotation, to, t));
}

void HelicopterController::OnMoveUpdateHandler(float t) {
  if (auto* heli = helicopterTransform.Get()) {
    heli->transform().localPosition = previousTargetPosition + (currentTargetPosition - previousTargetPosition) * t;
  }
}

void HelicopterController::OnMoveCompleteHandler() {
  auto* spot = helicopterSpotlight.Get();
  if (!spot || !spot->IsThugFound()) return;  // the user taps again
  Invoke("OnThugSearchFinished", timeToWaitAfterThugFound);
  if (auto* hint = firstTimeThugAmbushHotspot.Get()) hint->SetActive(false);
  // Control ends already for the wait, so a tap cannot send the helicopter off again before the
  // flight home.
  IsControllable = false;
}

void HelicopterController::OnThugSearchFinished() {
  if (auto* police = PoliceController.Get()) police->OnThugSearchFinishedHandler();
  if (auto* s = helicopterSpotlight.Get()) s->SetActive(false);
  if (auto* pad = initialTransform.Get()) {
    // The pad's pose is in world space, hence MoveHelicopter and not the local variant that taps
    // use.
    MoveHelicopter(pad->transform().position(), pad->transform().rotation(), "OnMoveToLandingPlaceComplete");
  }
}

void HelicopterController::OnMoveToLandingPlaceComplete() {
  if (auto* a = helicopterAnimator.Get()) a->SetBool(kIsThugBrokenOut, false);
  // The pitch falls back over landingTime, and the sound is stopped by the completion, once the
  // fall has ended.
  TweenPitch(maxAudioPitch, minAudioPitch, landingTime, "OnPitchAudioLandingComplete");
}

void HelicopterController::OnPitchAudioLandingComplete() {
  if (auto* audio = helicopterAudioSource.Get()) audio->Stop();
}

void HelicopterController::OnPitchAudio(float pitch) {
  if (auto* audio = helicopterAudioSource.Get()) audio->pitch = pitch;
}

void HelicopterController::TweenPitch(float from, float to, float time, const char* completion) {
  const engine::Ref<HelicopterController> self(this);
  tweening::TweenArgs args;
  args.Set("from", from).Set("to", to).Set("time", time).Set("easetype", audioPitchEaseType)
      .Set("onupdate", std::function<void(float)>([self](float p) {
        if (auto* c = self.Get()) c->OnPitchAudio(p);
      }));
  if (completion) args.Set("oncomplete", completion);
  tweening::Tweener::ValueTo(gameObject(), args);
}

void HelicopterController::OnDisable() {
  if (auto* a = helicopterAnimator.Get()) a->SetBool(kIsThugBrokenOut, false);
  if (auto* s = helicopterSpotlight.Get()) s->SetActive(false);
  IsControllable = false;
  // The tweens stop before the helicopter is put back, or their next update would move it off the
  // pad again.
  tweening::Tweener::Stop(gameObject());
  if (auto* heli = helicopterTransform.Get()) {
    if (auto* pad = initialTransform.Get()) heli->transform().SetPosition(pad->transform().position());
  }
  // Drops the delayed calls still pending; SetControllableStateTrue, left waiting, would turn
  // IsControllable back on.
  CancelInvoke();
}
