#include "video/MoviePlayer.h"

#include "engine/Log.h"

#include <spawn.h>
#include <sys/wait.h>

#include <thread>

extern char** environ;

namespace video {

namespace {
bool headless_ = true;  // until the desktop run says it has a window, nothing is started
std::vector<std::string> played_;
}  // namespace

bool MoviePlayer::Play(const std::string& path) {
  engine::Log::Info("MoviePlayer: playing " + path);
  played_.push_back(path);
  if (headless_) return true;
  // The path is one argument of the player, never part of a command line; "--" ends its options,
  // so a path that starts with a dash stays a path.
  std::string program = "ffplay";
  std::string fullScreen = "-fs", autoExit = "-autoexit", quiet = "-loglevel", level = "error", end = "--";
  char* argv[] = {program.data(), fullScreen.data(), autoExit.data(), quiet.data(), level.data(), end.data(),
                  const_cast<char*>(path.c_str()), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0) {
    engine::Log::Error("MoviePlayer::Play(): could not start ffplay for " + path);
    return false;
  }
  std::thread([pid] { ::waitpid(pid, nullptr, 0); }).detach();
  return true;
}

void MoviePlayer::SetHeadless(bool headless) { headless_ = headless; }
bool MoviePlayer::headless() { return headless_; }
const std::vector<std::string>& MoviePlayer::played() { return played_; }
void MoviePlayer::ResetPlayed() { played_.clear(); }

}  // namespace video
