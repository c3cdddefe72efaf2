/*
 * Enters five component classes into the engine's type registry, each under a fixed text name, so
 * a name changed here no longer matches data that uses the old one.
 */
#include "video/VideoTypes.h"

#include "engine/TypeRegistry.h"
#include "video/VideoPlayerBottomPanelView.h"
#include "video/VideoPlayerController.h"
#include "video/VideoPlayerSliderView.h"
#include "video/VideoPlayerView.h"
#include "video/StudioVideoplayer.h"

void RegisterVideoPlayerTypes() {
  engine::TypeRegistry::Register<VideoPlayerController>("VideoPlayerController");
  engine::TypeRegistry::Register<VideoPlayerView>("VideoPlayerView");
  engine::TypeRegistry::Register<VideoPlayerSliderView>("VideoPlayerSliderView");
  engine::TypeRegistry::Register<VideoPlayerBottomPanelView>("VideoPlayerBottomPanelView");
  // Registered under the bare class name, without its namespaces.
  engine::TypeRegistry::Register<Raziroradu::Modules::Video::Videoplayer>("Videoplayer");
}
