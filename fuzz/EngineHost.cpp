#include "EngineHost.h"

#include "FuzzSupport.h"
#include "animation/AnimationTypes.h"
#include "app/AppTypes.h"
#include "ar/ArTypes.h"
#include "content/ContentTypes.h"
#include "data/DataTypes.h"
#include "engine/Application.h"
#include "engine/Engine.h"
#include "engine/EngineTypes.h"
#include "engine/Time.h"
#include "gestures/GestureTypes.h"
#include "imagetarget/ImageTrackerBehaviour.h"
#include "kit/KitTypes.h"
#include "localization/LocalizationManager.h"
#include "physics/PhysicsTypes.h"
#include "render/RenderSystem.h"
#include "ui/UiTypes.h"
#include "uiflow/LocalizedText.h"
#include "uiflow/UIFlow.h"
#include "video/VideoPlayer.h"
#include "video/VideoTypes.h"

#include <memory>

namespace fuzzsupport {

void InitEngine() {
  QuietLog();
  engine::Application::SetStreamingAssetsPath((SourceDir() / "assets").string());
  engine::Application::SetPersistentDataPath((ScratchDir() / "data").string());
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
  // Localised labels look their texts up as they wake, as in the app.
  localization::LocalizationManager::LoadTerms((SourceDir() / "assets" / "localization" / "terms.csv").string());
  ResetEngine();
}

void ResetEngine() {
  engine::Engine::Reset();
  uiflow::UIFlow::Reset();
  engine::Engine::SetClock(std::make_shared<engine::ManualClock>());
}

}  // namespace fuzzsupport
