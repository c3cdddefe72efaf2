/*
 * Drives one world button through its animator, its icons and its loader steps. Enabling starts a
 * random delay that ends in the "activate" trigger; a press raises TriggerTapped, and the
 * animator's states report back through the two finished callbacks, which pass the action data on
 * to listeners. Loading is switched by SetLoadingState and drawn by SetLoadingProgress, while
 * ResetLoader darkens the steps again. The animator is looked up on demand, so the animation calls
 * do not depend on Start having run.
 */
#include "ar/WorldButtonView.h"

#include "engine/AudioSource.h"
#include "engine/Camera.h"
#include "engine/FieldCodec.h"
#include "engine/Log.h"
#include "engine/ParticleSystem.h"
#include "engine/Random.h"

#include <cmath>
#include <typeinfo>

namespace {

// True only for the exact dynamic type, not for classes derived from T; null data matches nothing.
template <class T>
bool IsExactly(const ActionDataPtr& data) {
  if (!data) return false;
  const auto& value = *data;
  return typeid(value) == typeid(T);
}

void SetActiveIfAny(const engine::Ref<engine::SceneObject>& object, bool active) {
  if (engine::SceneObject* o = object.Get()) o->SetActive(active);
}

}  // namespace

int WorldButtonView::StepsLit(float progress, int stepCount) {
  // The product in single precision, rounded half to even: 0.25 lights two steps, 0.75 eight.
  const float product = progress * 10.0f;
  if (!(product > 0.0f)) return 0;  // also NaN
  // Capping before the conversion keeps huge or infinite values away from the cast to int, where
  // they would be undefined. With ten steps, 1.0 and 7.0 both give ten; with no steps the result
  // is 0.
  if (product >= static_cast<float>(stepCount)) return stepCount;
  return std::min(stepCount, static_cast<int>(std::nearbyint(product)));
}

// Caches the animator on first use and searches again if the reference is empty. Callers must
// handle null, for a button without an animator.
engine::Animator* WorldButtonView::TakeAnimator() {
  if (!Animator) Animator = gameObject().GetComponentInChildren<engine::Animator>(true);
  return Animator.Get();
}

void WorldButtonView::SetTrigger(const char* name) {
  if (engine::Animator* animator = TakeAnimator()) animator->SetTrigger(name);
}

void WorldButtonView::Start() {
  TakeAnimator();
  loaderSteps.assign(Loader ? Loader->children().size() : 0, nullptr);
  // Fills loaderSteps from the loader's children and switches them off, so the button starts with
  // nothing lit.
  ResetLoader();
  Adjust();
  if (engine::Camera* camera = engine::Camera::main()) targetTransform = &camera->gameObject();
}

void WorldButtonView::OnEnable() { showDelay_ = StartRoutine(ShowAfterDelay()); }

void WorldButtonView::OnDisable() {
  // The pending show is abandoned; the next enabling draws a new delay.
  if (showDelay_) StopRoutine(showDelay_);
  showDelay_ = {};
}

engine::Routine WorldButtonView::ShowAfterDelay() {
  co_await engine::WaitForSeconds{engine::Random::Range(0.0f, 0.5f)};
  // Cleared before the trigger, so that a later OnDisable does not try to stop a routine that has
  // already run its delay.
  showDelay_ = {};
  SetTrigger("activate");
}

void WorldButtonView::Update() {
  engine::SceneObject* target = targetTransform.Get();
  if (!target) return;
  // Point the forward axis at the viewer, then keep only the roll within the canvas plane.
  engine::Transform& t = transform();
  t.LookAt(target->transform().position());
  // Read after LookAt, which has just replaced the rotation, so no roll builds up from frame to
  // frame. A z of 30 degrees ends as (0, 0, -30), with the tilt on x and y dropped.
  const float roll = t.localEulerAngles().z;
  t.SetLocalEulerAngles({0.0f, 0.0f, -roll});
}

void WorldButtonView::OnPointerDown(const engine::PointerEventData&) {
  // The flag is set by SetLoadingState; PlayLoadingAnimation changes only the animator and does
  // not block presses.
  if (isLoading) return;
  TriggerTapped.Invoke(ImageTargetActionData);
}

// Switches on the icon of the matching kind and leaves the other icons alone, so it relies on them
// being off in the template. Null data ends in the log branch.
void WorldButtonView::SetType(const ActionDataPtr& data) {
  if (IsExactly<ImageTargetAppActionData>(data)) {
    SetActiveIfAny(App, true);
  } else if (IsExactly<ImageTargetVideoActionData>(data)) {
    SetActiveIfAny(Video, true);
  } else if (IsExactly<ImageTargetModelActionData>(data)) {
    SetActiveIfAny(Model, true);
  } else {
    engine::Log::Info("no type found");
  }
}

void WorldButtonView::PlayClickAnimation() { SetTrigger("clicked"); }

void WorldButtonView::PlayHideAnimation() {
  SetTrigger("hide");
  // Clears the steps as well, so the next loading does not start with those of the last one lit.
  ResetLoader();
}

void WorldButtonView::PlayLoadingAnimation() {
  if (engine::Animator* animator = TakeAnimator()) animator->SetBool("isLoading", true);
}

void WorldButtonView::SetLoadLocalAnimation() { SetTrigger("local"); }

void WorldButtonView::ResetByFailAnimation() {
  SetTrigger("failed");
  ResetLoader();
}

// Keeps the animator, the icons and the press guard in step: while loading, Download and Loader
// take the place of Model. The steps themselves are not touched.
void WorldButtonView::SetLoadingState(bool loading) {
  if (engine::Animator* animator = TakeAnimator()) animator->SetBool("isLoading", loading);
  SetActiveIfAny(Download, loading);
  SetActiveIfAny(Loader, loading);
  SetActiveIfAny(Model, !loading);
  isLoading = loading;
}

void WorldButtonView::SetLoadingProgress(float progress) {
  SetActiveIfAny(Loader, true);
  // With ten steps, 0.42 gives 4.2 and lights the first four. Steps are only ever switched on
  // here, so a lower progress later does not darken any; that takes ResetLoader. Before the list
  // is filled, nothing lights.
  const int lit = StepsLit(progress, static_cast<int>(loaderSteps.size()));
  for (int i = 0; i < lit; ++i) SetActiveIfAny(loaderSteps[static_cast<size_t>(i)], true);
}

void WorldButtonView::ClickAnimationFinishedCallback() { ClickAnimationFinished.Invoke(ImageTargetActionData); }

void WorldButtonView::LoadingAnimationFinishedCallback() {
  // Stops the particles before the listeners run, so they find the button already at rest.
  StopParticleSystems();
  LoadingAnimationFinished.Invoke(ImageTargetActionData);
}

// Rebuilds the list from the loader's current children, whose order is the order in which progress
// lights them. Without a loader the list ends up empty, and the particles are stopped all the
// same.
void WorldButtonView::ResetLoader() {
  loaderSteps.clear();
  if (engine::SceneObject* loader = Loader.Get()) {
    for (const auto& step : loader->children()) {
      loaderSteps.emplace_back(step.get());
      step->SetActive(false);
    }
  }
  StopParticleSystems();
}

void WorldButtonView::StopParticleSystems() {
  for (engine::ParticleSystem* particles : gameObject().GetComponentsInChildren<engine::ParticleSystem>(true)) {
    particles->Stop();
  }
}

void WorldButtonView::Reflect(engine::TypeBuilder<WorldButtonView>& t) {
  ReflectBase(t);
  // The animator, the camera object, the loading flag and the step list are not registered, as
  // they are set at run time.
  t.Field("SpriteRendererFront", &WorldButtonView::SpriteRendererFront)
      .Field("SpriteRendererBack", &WorldButtonView::SpriteRendererBack)
      .Field("Loader", &WorldButtonView::Loader)
      .Field("Download", &WorldButtonView::Download)
      .Field("App", &WorldButtonView::App)
      .Field("Video", &WorldButtonView::Video)
      .Field("Model", &WorldButtonView::Model)
      .Operation("PlayClickAnimation", &WorldButtonView::PlayClickAnimation)
      .Operation("PlayHideAnimation", &WorldButtonView::PlayHideAnimation)
      .Operation("PlayLoadingAnimation", &WorldButtonView::PlayLoadingAnimation)
      .Operation("SetLoadLocalAnimation", &WorldButtonView::SetLoadLocalAnimation)
      .Operation("ResetByFailAnimation", &WorldButtonView::ResetByFailAnimation)
      .Operation("ClickAnimationFinishedCallback", &WorldButtonView::ClickAnimationFinishedCallback)
      .Operation("LoadingAnimationFinishedCallback", &WorldButtonView::LoadingAnimationFinishedCallback)
      .Operation("ResetLoader", &WorldButtonView::ResetLoader)
      .Operation("StopParticleSystems", &WorldButtonView::StopParticleSystems);
}
