/*
 * Sets up the process-wide engine state that the object-building harnesses share, and clears it
 * between inputs. InitEngine sets the folders, registers the component types and loads the terms,
 * then ends in ResetEngine, so the first input starts with the same reset as later ones.
 */
#include "EngineHost.h"
#include "SceneTypes.h"

#include "FuzzSupport.h"
#include "engine/Application.h"
#include "engine/Engine.h"
#include "engine/Time.h"
#include "imagetarget/ImageTrackerBehaviour.h"
#include "localization/LocalizationManager.h"
#include "render/RenderSystem.h"
#include "uiflow/LocalizedText.h"
#include "uiflow/UIFlow.h"
#include "video/VideoPlayer.h"

#include <memory>

namespace fuzzsupport {

void InitEngine() {
  QuietLog();
  engine::Application::SetStreamingAssetsPath((SourceDir() / "assets").string());
  engine::Application::SetPersistentDataPath((ScratchDir() / "data").string());
  RegisterSceneTypes();
  // Localised labels look their texts up as they wake, as in the app.
  localization::LocalizationManager::LoadTerms((SourceDir() / "assets" / "localization" / "terms.csv").string());
  ResetEngine();
}

void ResetEngine() {
  engine::Engine::Reset();
  uiflow::UIFlow::Reset();
  // A new clock each time keeps the time stepped by one input from carrying into the next.
  engine::Engine::SetClock(std::make_shared<engine::ManualClock>());
}

}  // namespace fuzzsupport
