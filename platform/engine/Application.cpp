/*
 * Holds the parts of the app's device state that need more than a getter: platform names, pausing,
 * quitting and opening links. The state is static and shared by the whole process. Pause and
 * Resume pass changes on to Lifecycle, Quit only raises a flag, and OpenURL lets a link through
 * IsOpenableUrl before it reaches an opener.
 */
#include "engine/Application.h"

#include "engine/Lifecycle.h"
#include "engine/Log.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <thread>

// POSIX leaves this declaration to the program. It hands our environment on to the link opener.
extern char** environ;

namespace engine {

bool ParsePlatform(const std::string& text, RuntimePlatform& out) {
  // Lowercased, so "iOS" and "ios" both match. On an unknown name out keeps its old value.
  std::string t = text;
  std::transform(t.begin(), t.end(), t.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (t == "desktop") out = RuntimePlatform::Desktop;
  else if (t == "android") out = RuntimePlatform::Android;
  else if (t == "ios" || t == "iphone") out = RuntimePlatform::IPhonePlayer;
  else if (t == "osx") out = RuntimePlatform::OSXPlayer;
  else if (t == "windows") out = RuntimePlatform::WindowsPlayer;
  else if (t == "webgl") out = RuntimePlatform::WebGLPlayer;
  else if (t == "linux") out = RuntimePlatform::LinuxPlayer;
  else return false;
  return true;
}

// Not the inverse of ParsePlatform: "IPhonePlayer", for one, is not a name it accepts.
const char* PlatformName(RuntimePlatform platform) {
  switch (platform) {
    case RuntimePlatform::Android: return "Android";
    case RuntimePlatform::IPhonePlayer: return "IPhonePlayer";
    case RuntimePlatform::OSXPlayer: return "OSXPlayer";
    case RuntimePlatform::WindowsPlayer: return "WindowsPlayer";
    case RuntimePlatform::WebGLPlayer: return "WebGLPlayer";
    case RuntimePlatform::LinuxPlayer: return "LinuxPlayer";
    case RuntimePlatform::Desktop: return "Desktop";
  }
  return "Desktop";
}

// The guard makes repeated calls notify once. The flag changes before the notice, so a component
// that asks isPaused() while handling it sees the new state.
void Application::Pause() {
  if (paused_) return;
  paused_ = true;
  Lifecycle::NotifyPause(true);
}

void Application::Resume() {
  if (!paused_) return;
  paused_ = false;
  Lifecycle::NotifyPause(false);
}

void Application::Quit() { quitRequested_ = true; }

bool Application::IsOpenableUrl(const std::string& url) {
  static const char* schemes[] = {"http://", "https://", "market://", "itms-apps://", "itms-appss://"};
  // The link reaches xdg-open, a shell script, as one argument; refuse what a careless script could
  // expand. '&' stays allowed: store and shop links carry several query parameters.
  if (url.find_first_of(" \t\r\n\"'`$;|<>\\") != std::string::npos) return false;
  for (const char* s : schemes) {
    if (url.size() > std::strlen(s) && url.compare(0, std::strlen(s), s) == 0) return true;
  }
  return false;
}

bool Application::OpenURL(const std::string& url) {
  if (!IsOpenableUrl(url)) {
    Log::Error("Application::OpenURL(): refused to open '" + url + "'");
    return false;
  }
  // Comes after the check, so a replacement opener receives only links that passed it.
  if (urlOpener_) return urlOpener_(url);
  // The link is one argument of the opener, never part of a command line.
  pid_t pid = 0;
  std::string program = "xdg-open";
  char* argv[] = {program.data(), const_cast<char*>(url.c_str()), nullptr};
  // Success means only that xdg-open was started, not that the link opened.
  if (posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0) {
    Log::Error("Application::OpenURL(): could not start xdg-open");
    return false;
  }
  // Reap the opener when it ends so it leaves no zombie behind.
  std::thread([pid] { ::waitpid(pid, nullptr, 0); }).detach();
  return true;
}

// Clears the pause flag directly, so components get no notice. The data paths and the frame rate
// keep their values.
void Application::ResetForTests() {
  platform_ = RuntimePlatform::Desktop;
  developmentBuild_ = false;
  paused_ = false;
  quitRequested_ = false;
  urlOpener_ = nullptr;
  Screen::SetSize(1080, 1920);
  Screen::SetSleepTimeout(Screen::SystemSetting);
  Screen::SetOrientation(ScreenOrientation::Portrait);
}

}  // namespace engine
