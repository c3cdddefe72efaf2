/*
 * Calls the registration function of one module after another, so that a program needs a single
 * call before it loads scenes.
 */
#include "SceneTypes.h"

#include "animation/AnimationTypes.h"
#include "app/AppTypes.h"
#include "ar/ArTypes.h"
#include "content/ContentTypes.h"
#include "data/DataTypes.h"
#include "engine/EngineTypes.h"
#include "gestures/GestureTypes.h"
#include "imagetarget/ImageTrackerBehaviour.h"
#include "kit/KitTypes.h"
#include "physics/PhysicsTypes.h"
#include "render/RenderSystem.h"
#include "scenarios/ScenarioTypes.h"
#include "ui/UiTypes.h"
#include "uiflow/LocalizedText.h"
#include "video/VideoPlayer.h"
#include "video/VideoTypes.h"
#include "visualfsm/VisualFsmTypes.h"

// A module with new component types needs its call added here. Registered in one program alone,
// they would be known there and missing in the others that share this list.
void RegisterSceneTypes() {
  engine::RegisterEngineTypes();
  engine::RegisterUiTypes();
  engine::RegisterAnimationTypes();
  uiflow::RegisterUIFlowTypes();
  RegisterAppTypes();
  RegisterDataTypes();
  RegisterArTypes();
  RegisterContentTypes();
  imagetarget::RegisterImageTargetTypes();
  render::RegisterRenderTypes();
  video::RegisterVideoTypes();
  RegisterVideoPlayerTypes();
  physics::RegisterPhysicsTypes();
  gestures::RegisterGestureTypes();
  RegisterKitTypes();
  visualfsm::RegisterVisualFsmTypes();
  RegisterScenarioTypes();
}
