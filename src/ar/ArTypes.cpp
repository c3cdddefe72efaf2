/*
 * Binds each AR component class to the string under which the engine's type registry knows it, and
 * two animator state behaviours to names in a registry of their own. It fills the registries and
 * creates no component itself. The call has to come before anything looks one of these names up.
 */
#include "ar/ArTypes.h"

#include "animation/StateMachineBehaviourRegistry.h"
#include "ar/ArEngineStarter.h"
#include "ar/BackgroundPlaneController.h"
#include "ar/ButtonGroupView.h"
#include "ar/ClickAnimationFinishedStateMachineBehavior.h"
#include "ar/ContentContainerView.h"
#include "ar/CustomImageTargetController.h"
#include "ar/ClickHotspot.h"
#include "ar/HotspotView.h"
#include "ar/ImageTargetButton.h"
#include "ar/ImageTargetModelFitter.h"
#include "ar/LoadingAnimationFinishedStateMachnieBeahviour.h"
#include "ar/PlanarButtonView.h"
#include "ar/PositionInFrontOfCamera.h"
#include "ar/RegisterWorldCanvas.h"
#include "ar/TargetSetBuilder.h"
#include "ar/WorldButtonView.h"

void RegisterArTypes() {
  // The registered name leaves out the namespace, unlike the C++ type.
  engine::TypeRegistry::Register<Raziroradu::AR::CustomImageTargetController>("CustomImageTargetController");
  engine::TypeRegistry::Register<ArEngineStarter>("ArEngineStarter");
  engine::TypeRegistry::Register<BackgroundPlaneController>("BackgroundPlaneController");
  engine::TypeRegistry::Register<ImageTargetModelFitter>("ImageTargetModelFitter");
  engine::TypeRegistry::Register<PositionInFrontOfCamera>("PositionInFrontOfCamera");
  engine::TypeRegistry::Register<TargetSetBuilder>("TargetSetBuilder");
  engine::TypeRegistry::Register<ButtonGroupView>("ButtonGroupView");
  engine::TypeRegistry::Register<WorldButtonView>("WorldButtonView");
  engine::TypeRegistry::Register<PlanarButtonView>("PlanarButtonView");
  engine::TypeRegistry::Register<ImageTargetButton>("ImageTargetButton");
  engine::TypeRegistry::Register<RegisterWorldCanvas>("RegisterWorldCanvas");
  engine::TypeRegistry::Register<HotspotView>("HotspotView");
  engine::TypeRegistry::Register<ClickHotspot>("ClickHotspot");
  engine::TypeRegistry::Register<ContentContainerView>("ContentContainerView");
  // This class derives from engine::StateMachineBehaviour and not from engine::Component, hence
  // the separate registry.
  engine::StateMachineBehaviourRegistry::Register<ClickAnimationFinishedStateMachineBehavior>(
      "ClickAnimationFinishedStateMachineBehavior");
  // The string repeats the class's unusual spelling. Changing the string would part it from any
  // data that still holds the old one.
  engine::StateMachineBehaviourRegistry::Register<LoadingAnimationFinishedStateMachnieBeahviour>(
      "LoadingAnimationFinishedStateMachnieBeahviour");
}
