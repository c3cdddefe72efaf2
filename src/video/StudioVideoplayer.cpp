/*
 * Passes a video path on to the platform's movie player, with PlayVideo adding a log line before
 * it takes the same route as PlayVideoOnHandheld.
 */
#include "video/StudioVideoplayer.h"

#include "engine/Application.h"
#include "engine/Log.h"
#include "video/MoviePlayer.h"

namespace Raziroradu::Modules::Video {

void Videoplayer::PlayVideo(const std::string& videoPath) {
  engine::Log::Info("PlayVideo path: " + videoPath);
  PlayVideoOnHandheld(videoPath);
}

void Videoplayer::PlayVideoOnHandheld(const std::string& videoPath) {
  // The orientation is requested before playback, so the movie opens after the turn was asked for.
  engine::Screen::SetOrientation(engine::ScreenOrientation::LandscapeLeft);
  video::MoviePlayer::Play(videoPath);
}

void Videoplayer::Reflect(engine::TypeBuilder<Videoplayer>&) {}

}  // namespace Raziroradu::Modules::Video
