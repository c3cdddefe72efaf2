#include "video/MoviePlayer.h"

#include "engine/Log.h"

namespace video {

namespace {
bool headless_ = false;
std::vector<std::string> played_;
}  // namespace

bool MoviePlayer::Play(const std::string& path) {
  engine::Log::Info("MoviePlayer: playing " + path);
  played_.push_back(path);
  return true;
}
void MoviePlayer::SetHeadless(bool headless) { headless_ = headless; }
bool MoviePlayer::headless() { return headless_; }
const std::vector<std::string>& MoviePlayer::played() { return played_; }
void MoviePlayer::ResetPlayed() { played_.clear(); }

}  // namespace video
