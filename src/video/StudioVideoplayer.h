#pragma once
// The studio's full-screen player: hands a video to the platform's own movie player, in landscape.
// Scene bindings call it; the app's controllers use VideoPlayerController instead. (The file name keeps
// it apart from the engine's video/VideoPlayer.h on file systems that ignore case.)

#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/TypeRegistry.h"

#include <string>

namespace Raziroradu::Modules::Video {

class Videoplayer : public engine::Component {
 public:
  static inline engine::Ref<Videoplayer> Instance;

  // Logs "PlayVideo path: <path>", turns the screen to landscape and plays the path full screen.
  void PlayVideo(const std::string& videoPath);
  // The same without the log line.
  void PlayVideoOnHandheld(const std::string& videoPath);
  static void Reflect(engine::TypeBuilder<Videoplayer>& t);

 protected:
  void Awake() override { Instance = engine::Ref<Videoplayer>(this); }
};

}  // namespace Raziroradu::Modules::Video
