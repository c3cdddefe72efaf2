#pragma once
// The platform's full-screen movie player: hands a file or address to the desktop's own player
// window (ffplay, full screen, in a process of its own); a headless run only logs what it would play.

#include <string>
#include <vector>

namespace video {

class MoviePlayer {
 public:
  // Logs "MoviePlayer: playing <path>" and, unless headless, opens the player window.
  // False when the window could not be opened (the reason is logged).
  static bool Play(const std::string& path);
  // Headless runs (and tests: the default) only log; the desktop run switches it off when it has a window.
  static void SetHeadless(bool headless);
  static bool headless();
  // The paths handed over so far, in order.
  static const std::vector<std::string>& played();
  static void ResetPlayed();
};

}  // namespace video
