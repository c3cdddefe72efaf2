#pragma once
// A page button lying on the page's world canvas. An animator among its descendants shows, clicks, hides
// and animates the loading of it; a stepped indicator (the `Loader`'s children) shows download progress.
// A press (not the release) on it raises TriggerTapped unless it is loading. It pops up after a random
// delay each time it is enabled, and stays flat on its canvas, rolling only to face the viewer.

#include "animation/Animator.h"
#include "ar/ButtonView.h"
#include "engine/Routine.h"
#include "engine/SceneObject.h"
#include "ui/PointerHandlers.h"

#include <vector>

class WorldButtonView : public ButtonView, public engine::IPointerDownHandler {
 public:
  engine::Ref<engine::Image> SpriteRendererFront;
  engine::Ref<engine::Image> SpriteRendererBack;
  engine::Ref<engine::SceneObject> Loader;
  engine::Ref<engine::SceneObject> Download;
  engine::Ref<engine::SceneObject> App;
  engine::Ref<engine::SceneObject> Video;
  engine::Ref<engine::SceneObject> Model;
  engine::Event<ActionDataPtr> ClickAnimationFinished;
  engine::Event<ActionDataPtr> LoadingAnimationFinished;
  // The main camera's object, taken on the first frame.
  engine::Ref<engine::SceneObject> targetTransform;
  engine::Ref<engine::Animator> Animator;
  bool isLoading = false;
  std::vector<engine::Ref<engine::SceneObject>> loaderSteps;

  void SetType(const ActionDataPtr& data);
  void PlayClickAnimation();
  void PlayHideAnimation();
  void PlayLoadingAnimation();
  void SetLoadLocalAnimation();
  void ResetByFailAnimation();
  void SetLoadingState(bool loading);
  void SetLoadingProgress(float progress);
  void ClickAnimationFinishedCallback();
  void LoadingAnimationFinishedCallback();
  void ResetLoader();
  void StopParticleSystems();

  // How many of `stepCount` steps a progress lights: progress x 10 rounded half to even, within 0..stepCount.
  static int StepsLit(float progress, int stepCount);

  void OnPointerDown(const engine::PointerEventData& event) override;
  static void Reflect(engine::TypeBuilder<WorldButtonView>& t);

 protected:
  void Start() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

 private:
  engine::Routine ShowAfterDelay();
  void SetTrigger(const char* name);
  engine::Animator* TakeAnimator();
  engine::RoutineHandle showDelay_;
};
